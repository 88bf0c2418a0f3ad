#include "DemoMode.h"
#include "Help/CrashHandler.h"
#include "Log.h"
#include "Shell/AppDelegate.h"
#include "Shell/LaunchArguments.h"
#include "Shell/QuitSignals.h"
#include "Shell/SingleInstance.h"
#include "Surfaces/WendlowMarkView.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QPixmap>

#include <cstdio>

namespace {

QIcon applicationIcon()
{
    QIcon drawn;
    for (const int side : {16, 32, 48, 64, 128, 256})
        drawn.addPixmap(QPixmap::fromImage(WendlowMarkView::render(WendlowMarkView::Style::icon(), QSize(side, side))));
    return QIcon::fromTheme(QStringLiteral("com.pardu.wendlow"), drawn);
}

} // namespace

int main(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QFile::decodeName(argv[i]);
    const LaunchArguments launch = LaunchArguments::parse(arguments);
    // Answered before anything else exists: no bus, no store, no window.
    if (launch.help || launch.version) {
        const QString text = launch.help ? LaunchArguments::usageText() : LaunchArguments::versionText();
        std::fputs(text.toLocal8Bit().constData(), stdout);
        return 0;
    }

    CrashHandler::install();
    // Every argument is Wendlow's own: Qt is shown only the program's name, so that a file named
    // like one of Qt's options ("-platform") stays a file.
    int qtArgc = 1;
    char *qtArgv[] = {argv[0], nullptr};
    QApplication app(qtArgc, qtArgv);
    QApplication::setApplicationName(QStringLiteral("Wendlow"));
    QApplication::setDesktopFileName(QStringLiteral("com.pardu.wendlow"));
    QApplication::setQuitOnLastWindowClosed(false);

    DemoMode::applyToDefaults();

    // The name is claimed before anything of the user's is opened: a second copy only forwards.
    SingleInstance instance;
    if (instance.claim() == SingleInstance::Claim::secondary) {
        const auto forwarded = SingleInstance::forward(launch.files, QDir::currentPath());
        if (forwarded.answered)
            return 0;
        std::fprintf(stderr, "wendlow: the running Wendlow did not answer: %s\n", qPrintable(forwarded.problem));
        return 1;
    }

    QuitSignals::install();
    QApplication::setWindowIcon(applicationIcon());

    AppDelegate delegate;
    AppDelegate::setLaunchedAtLogin(launch.autostart);
    QObject::connect(&instance, &SingleInstance::activated, &delegate, &AppDelegate::reopen);
    QObject::connect(&instance, &SingleInstance::opened, &delegate, &AppDelegate::open);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &delegate, &AppDelegate::willTerminate);

    QList<QUrl> files;
    for (const QString &uri : SingleInstance::fileUris(launch.files, QDir::currentPath()))
        files << QUrl(uri);
    delegate.open(files);
    delegate.didFinishLaunching();
    return app.exec();
}
