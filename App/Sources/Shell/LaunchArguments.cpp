#include "Shell/LaunchArguments.h"

#include "AppVersion.h"
#include "DemoMode.h"
#include "Shell/OpenAtLogin.h"

LaunchArguments LaunchArguments::parse(const QStringList &arguments)
{
    LaunchArguments launch;
    bool optionsEnded = false;
    for (const QString &argument : arguments) {
        if (!optionsEnded && argument == QLatin1String("--"))
            optionsEnded = true;
        else if (!optionsEnded && argument == OpenAtLogin::launchArgument)
            launch.autostart = true;
        else if (!optionsEnded && argument == DemoMode::launchArgument)
            continue;
        else if (!optionsEnded && argument == helpArgument)
            launch.help = true;
        else if (!optionsEnded && argument == versionArgument)
            launch.version = true;
        else if (!argument.isEmpty())
            launch.files << argument;
    }
    return launch;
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
        "  -WendlowDemo  demo-data mode: sample history and vocabulary in a throw-away folder\n"
        "  --help        show this help and quit\n"
        "  --version     show the version and quit\n"
        "  --            every argument after it is a file, even one that starts with \"-\"\n");
}

QString LaunchArguments::versionText()
{
    return QStringLiteral("Wendlow ") + AppVersion::current().display() + QLatin1Char('\n');
}
