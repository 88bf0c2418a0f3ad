#pragma once

#include <QStringList>

// What the command line asks of a launch: the login launch ("--autostart"), demo-data mode
// ("-WendlowDemo", read by DemoMode itself) and the files to open. After "--" every argument
// is a file, whatever it looks like.
struct LaunchArguments
{
    bool autostart = false;
    QStringList files;

    // The arguments without the program name.
    static LaunchArguments parse(const QStringList &arguments);
};
