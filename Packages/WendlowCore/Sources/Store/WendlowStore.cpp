#include "WendlowStore.h"

#include "AudioFiles.h"
#include "DemoMode.h"
#include "Dictation.h"
#include "ExactFix.h"
#include "ModelContainer.h"
#include "NameTerm.h"
#include "StoreError.h"
#include "StoreSchema.h"
#include "Utils/OwnerOnly.h"
#include "Utils/PrivateFolder.h"

#include <QDir>
#include <QStandardPaths>

namespace WendlowStore {

QString realFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/com.pardu.wendlow");
}

QString dataFolder(bool demo, const QString &demoFolder)
{
    return demo ? demoFolder : realFolder();
}

QString folder()
{
    const bool demo = DemoMode::isOn();
    return dataFolder(demo, demo ? DemoMode::currentFolder() : QString());
}

const StoreSchema &schema()
{
    static const StoreSchema schema{
        QStringLiteral("1.0.0"),
        {&Dictation::storeEntity(), &ExactFix::storeEntity(), &NameTerm::storeEntity()},
    };
    return schema;
}

namespace {

// The data folders Wendlow names itself: the real one and the demo folder it chooses when none
// is named.
bool isOwnFolder(const QString &folder)
{
    const QString clean = QDir::cleanPath(folder);
    return clean == QDir::cleanPath(realFolder()) || clean == QDir::cleanPath(DemoMode::defaultFolder());
}

} // namespace

std::unique_ptr<ModelContainer> container(const QString &folder)
{
    QString error;
    if (!PrivateFolder::create(folder, &error))
        throw StoreError(error, QStringLiteral("its folder cannot be made"));
    // The data folder is private however it is reached, through a link too; its recordings
    // folder is Wendlow's own only as an entry of its own, not as a link. One that stays open to
    // others is logged and history is still kept, so that nothing is lost: the files in it are
    // made the owner's alone each on its own.
    if (isOwnFolder(folder)) {
        OwnerOnly::tightenReached(folder);
        OwnerOnly::tighten(AudioFiles::folder(folder));
    }
    return ModelContainer::openFile(QDir(folder).filePath(QLatin1String(storeFileName)));
}

std::unique_ptr<ModelContainer> container(bool inMemory)
{
    if (inMemory)
        return ModelContainer::openMemory();
    return container(folder());
}

} // namespace WendlowStore
