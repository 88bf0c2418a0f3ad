#pragma once

#include <QString>

#include <memory>

class ModelContainer;
struct StoreSchema;

// The data folder and the persistent store of history records and vocabulary.
namespace WendlowStore {

inline constexpr const char *storeFileName = "Wendlow.store";

// $XDG_DATA_HOME/com.pardu.wendlow; not created here.
QString realFolder();
QString dataFolder(bool demo, const QString &demoFolder);
// The data folder of this process: the demo folder in demo-data mode, else the real one.
// Safe from any thread; not created here.
QString folder();

// Version 1.0.0 with Dictation, ExactFix and NameTerm; built once.
const StoreSchema &schema();

// Creates the folder (missing components 0700) and opens "Wendlow.store" in it. The data
// folders Wendlow names itself (the real one, the default demo folder) are Wendlow's own: when
// they exist already they are tightened to 0700, through a link too, and so is their folder of
// recordings (not through a link); a demo folder the user named keeps its mode. A tightening that
// fails is logged (OwnerOnly). Throws StoreError when the folder cannot be made or the
// store cannot be opened; a store file that cannot be opened is never modified, moved or deleted.
std::unique_ptr<ModelContainer> container(const QString &folder);
// true: a memory-only store; false: container() of the data folder.
std::unique_ptr<ModelContainer> container(bool inMemory);

} // namespace WendlowStore
