/*
 * Picks the first known settings program found on the PATH and starts it detached with its own
 * name for the page.
 */
#include "Services/DesktopSettings.h"

#include <QProcess>
#include <QStandardPaths>

namespace DesktopSettings {

std::optional<Command> command(Page page)
{
    struct Candidate
    {
        const char *program;
        const char *sound;
        const char *accessibility;
    };
    // The order decides when several are installed. A null argument marks a program that is
    // started without a page.
    static const Candidate candidates[] = {
        {"gnome-control-center", "sound", "universal-access"},
        {"systemsettings", "kcm_pulseaudio", "kcm_access"},
        {"xfce4-settings-manager", nullptr, nullptr},
    };
    for (const Candidate &candidate : candidates) {
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(candidate.program));
        if (path.isEmpty())
            continue;
        const char *argument = page == Page::sound ? candidate.sound : candidate.accessibility;
        return Command{path, argument ? QStringList{QString::fromLatin1(argument)} : QStringList{}};
    }
    return std::nullopt;
}

bool open(Page page)
{
    const auto found = command(page);
    // True tells that the process started, not that it found the page.
    return found && QProcess::startDetached(found->program, found->arguments);
}

} // namespace DesktopSettings
