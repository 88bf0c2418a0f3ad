#pragma once

#include <QString>
#include <QStringList>

// Opening Wendlow at login, through the desktop's XDG autostart folder: on means our entry
// $XDG_CONFIG_HOME/autostart/com.pardu.wendlow.desktop exists without Hidden=true. The entry
// starts this very program with "--autostart", which marks a login launch.
namespace OpenAtLogin {

inline const QString defaultAppliedKey = QStringLiteral("openAtLoginDefaultApplied");
inline const QString launchArgument = QStringLiteral("--autostart");
inline const QString entryName = QStringLiteral("com.pardu.wendlow.desktop");

// The program that login starts: this program (tests name another).
QString program();

QString entryPath();
bool isEnabled();
// True only when the entry was really written (or removed).
bool set(bool on, const QString &program = OpenAtLogin::program());
// Switches opening at login on the first time setup finishes, and never again.
void applyDefaultOnce();
// While opening at login is on, an entry that starts another program (the build in a clone,
// after Wendlow was installed) is written again for this one; true when it was rewritten. A
// build (a program in a CMake build folder) leaves an entry whose program is installed and
// there: it rewrites only one whose program is gone or is another build.
bool followThisProgram(const QString &program = OpenAtLogin::program());

// The entry's text for a program path.
QString entry(const QString &program, bool hidden = false);
// One argument quoted by the Desktop Entry rules, as it stands in an Exec value.
QString quoteArgument(const QString &argument);

} // namespace OpenAtLogin
