#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// What the command line asks of a launch: the login launch ("--autostart"), demo-data mode
// ("-WendlowDemo", read by DemoMode itself), the usage ("--help", "-h") or the version
// ("--version"), and the files to open. An argument that starts with "-" and is none of these is
// a file only when a file of that name is there, else an unknown option. After "--" every
// argument is a file, whatever it looks like.
struct LaunchArguments
{
    static inline const QString helpArgument = QStringLiteral("--help");
    static inline const QString shortHelpArgument = QStringLiteral("-h");
    static inline const QString versionArgument = QStringLiteral("--version");

    bool autostart = false;
    bool help = false;
    bool version = false;
    // The arguments taken for options Wendlow does not have.
    QStringList unknownOptions;
    // The paths byte for byte as given, so that a name that is not UTF-8 keeps its bytes.
    QList<QByteArray> files;

    // Whether there is a file (or folder, or link) of that name, relative ones in the current
    // folder.
    using Exists = std::function<bool(const QByteArray &path)>;
    static bool isThere(const QByteArray &path);

    // The arguments without the program name.
    static LaunchArguments parse(const QList<QByteArray> &arguments, const Exists &exists = &isThere);

    // What "--help" and "--version" print, each ending in a line break.
    static QString usageText();
    static QString versionText();
    // The line an unknown option prints on standard error, before the usage.
    static QString unknownOptionText(const QString &option);
    // The line a relative file name prints on standard error when the folder it names a file in
    // cannot be read.
    static QString nowhereText(const QByteArray &file);
};
