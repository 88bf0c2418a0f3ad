#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Opens a page of the desktop's own Settings, where the desktop has a settings program that
// takes the page as an argument. Started directly, never through a shell; without such a
// program nothing happens.
namespace DesktopSettings {

enum class Page { sound, accessibility };

struct Command
{
    QString program;
    QStringList arguments;
};

// The program and arguments for a page, or none when no known settings program is installed.
std::optional<Command> command(Page page);
// True when the program was started.
bool open(Page page);

} // namespace DesktopSettings
