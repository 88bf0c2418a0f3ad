#pragma once

#include <QStringList>

// What the command line asks of a launch: the login launch ("--autostart"), demo-data mode
// ("-WendlowDemo", read by DemoMode itself), the usage ("--help") or the version ("--version"),
// and the files to open. After "--" every argument is a file, whatever it looks like.
struct LaunchArguments
{
    static inline const QString helpArgument = QStringLiteral("--help");
    static inline const QString versionArgument = QStringLiteral("--version");

    bool autostart = false;
    bool help = false;
    bool version = false;
    QStringList files;

    // The arguments without the program name.
    static LaunchArguments parse(const QStringList &arguments);

    // What "--help" and "--version" print, each ending in a line break.
    static QString usageText();
    static QString versionText();
};
