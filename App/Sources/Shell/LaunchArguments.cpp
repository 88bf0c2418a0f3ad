#include "Shell/LaunchArguments.h"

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
        else if (!argument.isEmpty())
            launch.files << argument;
    }
    return launch;
}
