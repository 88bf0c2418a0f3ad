#pragma once

#include <QString>

// The data folder and the persistent store of history records and vocabulary.
namespace WendlowStore {

// $XDG_DATA_HOME/com.pardu.wendlow; not created here.
QString realFolder();
QString dataFolder(bool demo, const QString &demoFolder);
// The data folder of this process: the demo folder in demo-data mode, else the real one.
QString folder();

} // namespace WendlowStore
