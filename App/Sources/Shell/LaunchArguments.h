#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// What the command line asks of a launch: the login launch ("--autostart"), a restart by the
// desktop's session manager ("-session ID", which is a login launch as well), demo-data mode
// ("-WendlowDemo", read by DemoMode itself), the usage ("--help", "-h") or the version
// ("--version"), and the files to open. An argument that starts with "-" and is none of these is
// a file only when a file of that name is there, else an unknown option. After "--" every
// argument is a file, whatever it looks like.
struct LaunchArguments
{
    static inline const QString helpArgument = QStringLiteral("--help");
    static inline const QString shortHelpArgument = QStringLiteral("-h");
    static inline const QString versionArgument = QStringLiteral("--version");
    static inline const QString sessionArgument = QStringLiteral("-session");

    bool autostart = false;
    bool help = false;
    bool version = false;
    // The session manager's id for this program, given when it restarts it: "<client id>_<key>".
    QString session;
    // The arguments taken for options Wendlow does not have.
    QStringList unknownOptions;
    // The paths byte for byte as given, so that a name that is not UTF-8 keeps its bytes.
    QList<QByteArray> files;

    // Whether there is a file (or folder, or link) of that name, relative ones in the current
    // folder.
    using Exists = std::function<bool(const QByteArray &path)>;
    static bool isThere(const QByteArray &path);

    // Started at login: by the login entry or by the session manager restoring the session.
    bool atLogin() const { return autostart || !session.isEmpty(); }
    // A second copy has something to ask of the running one: files to open, or its window. A
    // login launch without files asks nothing, as the login entry and the session manager may
    // both start Wendlow at one login.
    bool asksTheRunningCopy() const { return !atLogin() || !files.isEmpty(); }

    // The arguments without the program name.
    static LaunchArguments parse(const QList<QByteArray> &arguments, const Exists &exists = &isThere);

    // The command a session manager runs to restart the program at the next login, for the
    // session id it gave ("<client id>_<key>").
    static QStringList restartCommand(const QString &program, const QString &session);

    // What "--help" and "--version" print, each ending in a line break.
    static QString usageText();
    static QString versionText();
    // The line an unknown option prints on standard error, before the usage.
    static QString unknownOptionText(const QString &option);
    // The line a relative file name prints on standard error when the folder it names a file in
    // cannot be read.
    static QString nowhereText(const QByteArray &file);
};
