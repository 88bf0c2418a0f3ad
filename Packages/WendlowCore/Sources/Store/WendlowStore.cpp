#include "WendlowStore.h"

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
    // Demo-data mode is wired in with DemoMode.
    return realFolder();
}

} // namespace WendlowStore
