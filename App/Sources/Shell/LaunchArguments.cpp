/*
 * Sorts the command line into flags, a session id, unknown options and files in one pass, and
 * builds the texts printed in reply. Parsing prints nothing and touches the disk only through the
 * exists callback, so a caller can supply its own answer.
 */
#include "Shell/LaunchArguments.h"

#include "Services/OpenAtLogin.h"
#include "Store/DemoMode.h"
#include "TextKit/AppVersion.h"

#include <QFile>

#include <sys/stat.h>

bool LaunchArguments::isThere(const QByteArray &path)
{
    // lstat does not follow links, so a link whose target is gone still counts as there. Any
    // failure, such as an unreadable folder, counts as not there.
    struct stat info {};
    return ::lstat(path.constData(), &info) == 0;
}

LaunchArguments LaunchArguments::parse(const QList<QByteArray> &arguments, const Exists &exists)
{
    LaunchArguments launch;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QByteArray &bytes = arguments.at(i);
        // The decoded text serves for comparing and for reporting unknown options; files and the
        // exists check get the original bytes.
        const QString argument = QFile::decodeName(bytes);
        // The order of the tests matters. Known options come before the file check, so a file
        // named "--help" can be opened only after "--" or with a path such as "./--help".
        // "-session" takes the next argument as its id, but when it comes last or before an empty
        // one it falls through and is treated like any other argument starting with "-". Empty
        // arguments are dropped.
        if (!optionsEnded && argument == QLatin1String("--"))
            optionsEnded = true;
        else if (!optionsEnded && argument == OpenAtLogin::launchArgument)
            launch.autostart = true;
        else if (!optionsEnded && argument == sessionArgument && i + 1 < arguments.size()
                 && !arguments.at(i + 1).isEmpty())
            launch.session = QFile::decodeName(arguments.at(++i));
        else if (!optionsEnded && argument == DemoMode::launchArgument)
            continue;
        else if (!optionsEnded && (argument == helpArgument || argument == shortHelpArgument))
            launch.help = true;
        else if (!optionsEnded && argument == versionArgument)
            launch.version = true;
        else if (!optionsEnded && argument.startsWith(QLatin1Char('-')) && !exists(bytes))
            launch.unknownOptions << argument;
        else if (!bytes.isEmpty())
            launch.files << bytes;
    }
    return launch;
}

QStringList LaunchArguments::restartCommand(const QString &program, const QString &session)
{
    // Parsing this again, without the program name, sets both autostart and session, so the
    // restart counts as a login launch and opens no files.
    return {program, OpenAtLogin::launchArgument, sessionArgument, session};
}

QString LaunchArguments::usageText()
{
    return QStringLiteral(
        "Usage: wendlow [--autostart] [FILE...]\n"
        "       wendlow [--autostart] -- FILE...\n"
        "\n"
        "Wendlow turns your speech into text on this computer. Audio and video files given here\n"
        "are transcribed on its Files page; when Wendlow is already running, it gets them.\n"
        "\n"
        "  --autostart   start as at login: no window unless one is needed\n"
        "  -session ID   a restart by the desktop's session manager: as at login\n"
        "  -WendlowDemo  demo-data mode: sample history and vocabulary in a throw-away folder\n"
        "  -h, --help    show this help and quit\n"
        "  --version     show the version and quit\n"
        "  --            every argument after it is a file, even one that starts with \"-\"\n");
}

QString LaunchArguments::unknownOptionText(const QString &option)
{
    return QStringLiteral("wendlow: unknown option '") + option + QStringLiteral("'\n");
}

QString LaunchArguments::nowhereText(const QByteArray &file)
{
    // The name is decoded only for display, so bytes that are not valid in the file name encoding
    // may look different here.
    return QStringLiteral("wendlow: can't find '") + QFile::decodeName(file)
        + QStringLiteral("': the folder Wendlow was started in can't be read\n");
}

QString LaunchArguments::versionText()
{
    return QStringLiteral("Wendlow ") + AppVersion::current().display() + QLatin1Char('\n');
}
