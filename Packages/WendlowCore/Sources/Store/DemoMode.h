#pragma once

#include "StoreError.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class ModelContainer;
class ModelContext;

// Demo-data mode: the whole application on a throw-away data folder filled with sample data,
// so that nothing of the user's real data (store, recordings, user defaults) is read or written.
namespace DemoMode {

inline const QString launchArgument = QStringLiteral("-WendlowDemo");
inline const QString environmentKey = QStringLiteral("WENDLOW_DEMO");
inline const QString folderKey = QStringLiteral("WENDLOW_DEMO_FOLDER");
inline const QString defaultsFileName = QStringLiteral("Wendlow.conf");

// A demo folder that is not used: one in or around the real data folder, or one that is a
// symbolic link or belongs to another user.
class Refusal : public StoreError
{
public:
    enum class Reason { overlapsRealFolder, notPrivate };

    Refusal(const QString &folder, Reason reason);

    QString folder() const { return m_folder; }
    Reason reason() const { return m_reason; }

private:
    QString m_folder;
    Reason m_reason;
};

// "-WendlowDemo" among the arguments before any "--", or WENDLOW_DEMO of "1", "true" or "yes"
// in any case.
bool isEnabled(const QStringList &arguments, const QProcessEnvironment &environment);
// isEnabled for this process, decided once; safe from any thread.
bool isOn();

// "Wendlow-Demo" in $XDG_RUNTIME_DIR, or in the cache folder when there is no usable runtime folder.
QString defaultFolder();
// WENDLOW_DEMO_FOLDER when set, not empty and clear of the real data folder; else the default.
QString folder(const QProcessEnvironment &environment);
QString currentFolder();
// True when the folder is, lies in or contains the real data folder (symbolic links resolved).
bool overlapsRealFolder(const QString &folder);

// Moves the user defaults into the demo folder when demo-data mode is on, so that demo use
// never changes the real settings. Called once at start-up, before any setting is read.
// Returns the defaults file in use.
QString applyToDefaults();

// The demo store of this process's demo folder.
std::unique_ptr<ModelContainer> container();
// Refuses a folder in or around the real data folder or one that is not private, opens the
// store there and seeds it when it holds no dictation. Throws StoreError (Refusal included).
std::unique_ptr<ModelContainer> container(const QString &folder);
// Writes the sample history (with two recordings in the folder) and vocabulary.
void seed(ModelContext &context, const QString &folder);
// A synthetic voice-like tone at 16000 samples per second.
std::vector<float> sampleAudio(double seconds, double pitch);

// Fixes isOn() for tests; none returns to the process's own switches.
void setForTesting(std::optional<bool> on);

} // namespace DemoMode
