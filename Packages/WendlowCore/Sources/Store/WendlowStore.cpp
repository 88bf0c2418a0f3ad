#include "WendlowStore.h"

#include "DemoMode.h"
#include "Dictation.h"
#include "ExactFix.h"
#include "ModelContainer.h"
#include "NameTerm.h"
#include "PrivateFolder.h"
#include "StoreError.h"
#include "StoreSchema.h"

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

std::unique_ptr<ModelContainer> container(const QString &folder)
{
    QString error;
    if (!PrivateFolder::create(folder, &error))
        throw StoreError(error);
    return ModelContainer::openFile(QDir(folder).filePath(QLatin1String(storeFileName)));
}

std::unique_ptr<ModelContainer> container(bool inMemory)
{
    if (inMemory)
        return ModelContainer::openMemory();
    return container(folder());
}

} // namespace WendlowStore
