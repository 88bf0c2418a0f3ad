#include "Help/CrashHandler.h"
#include "Shell/AppDelegate.h"
#include "Shell/LaunchArguments.h"
#include "Shell/QuitSignals.h"
#include "Shell/SingleInstance.h"
#include "Store/DemoMode.h"
#include "Surfaces/WendlowMarkView.h"
#include "Utils/HomeFolders.h"
#include "Utils/Log.h"
#include "Utils/NativePath.h"

#include <QApplication>
#include <QByteArray>
#include <QIcon>
#include <QPixmap>
#include <QProcessEnvironment>
#include <QSessionManager>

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
    // Kept as bytes: a file name that is not UTF-8 is still the file's name.
    QList<QByteArray> arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QByteArray(argv[i]);
    const LaunchArguments launch = LaunchArguments::parse(arguments);
    // Answered before anything else exists: no bus, no store, no window.
    if (!launch.unknownOptions.isEmpty()) {
        const QString text = LaunchArguments::unknownOptionText(launch.unknownOptions.first()) + LaunchArguments::usageText();
        std::fputs(text.toLocal8Bit().constData(), stderr);
        return 2;
    }
    if (launch.help || launch.version) {
        const QString text = launch.help ? LaunchArguments::usageText() : LaunchArguments::versionText();
        std::fputs(text.toLocal8Bit().constData(), stdout);
        return 0;
    }

    // Before anything reads the base folders, and before anything is written: without a home
    // folder to fall back on, the user's files would go under "/".
    HomeFolders::applyToProcess();
    const QString noHome = HomeFolders::noHomeText(QProcessEnvironment::systemEnvironment(), QStringLiteral("wendlow"));
    if (!noHome.isEmpty()) {
        std::fputs(noHome.toLocal8Bit().constData(), stderr);
        return 1;
    }

    CrashHandler::install();
    // Every argument is Wendlow's own: Qt is shown only the program's name, so that a file named
    // like one of Qt's options ("-platform") stays a file, and the session manager's id, with
    // which Qt takes up the session again.
    QByteArray sessionOption = LaunchArguments::sessionArgument.toLatin1();
    QByteArray session = launch.session.toLocal8Bit();
    int qtArgc = launch.session.isEmpty() ? 1 : 3;
    char *qtArgv[] = {argv[0], sessionOption.data(), session.data(), nullptr};
    QApplication app(qtArgc, qtArgv);
    QApplication::setApplicationName(QStringLiteral("Wendlow"));
    QApplication::setDesktopFileName(QStringLiteral("com.pardu.wendlow"));
    QApplication::setQuitOnLastWindowClosed(false);

    DemoMode::applyToDefaults();

    // Relative names are read against the folder Wendlow was started in; one that cannot be
    // placed (that folder is gone) is named and left out.
    const QByteArray startFolder = NativePath::currentFolder();
    for (const QByteArray &file : launch.files) {
        if (NativePath::fileUrl(file, startFolder).isEmpty())
            std::fputs(LaunchArguments::nowhereText(file).toLocal8Bit().constData(), stderr);
    }

    // The name is claimed before anything of the user's is opened: a second copy only forwards.
    SingleInstance instance;
    if (instance.claim() == SingleInstance::Claim::secondary) {
        if (!launch.asksTheRunningCopy())
            return 0;
        const auto forwarded = SingleInstance::forward(launch.files, startFolder);
        if (forwarded.answered)
            return 0;
        const QString text = SingleInstance::notForwardedText(forwarded, !launch.files.isEmpty());
        std::fputs(text.toLocal8Bit().constData(), stderr);
        return 1;
    }

    QuitSignals::install();
    QApplication::setWindowIcon(applicationIcon());

    AppDelegate delegate;
    AppDelegate::setLaunchedAtLogin(launch.atLogin());
    // The session manager restarts Wendlow at the next login as the login entry starts it.
    const auto restartAsAtLogin = [](QSessionManager &manager) {
        manager.setRestartCommand(LaunchArguments::restartCommand(
            QCoreApplication::applicationFilePath(), manager.sessionId() + QLatin1Char('_') + manager.sessionKey()));
    };
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &delegate, restartAsAtLogin);
    QObject::connect(&app, &QGuiApplication::saveStateRequest, &delegate, restartAsAtLogin);
    QObject::connect(&instance, &SingleInstance::activated, &delegate, &AppDelegate::reopen);
    QObject::connect(&instance, &SingleInstance::opened, &delegate, &AppDelegate::open);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &delegate, &AppDelegate::willTerminate);

    // The same hand-over, with the same bound, as a running copy's Open.
    const auto opened = SingleInstance::handOver(SingleInstance::fileUris(launch.files, startFolder));
    delegate.open(opened.files, opened.leftOut);
    delegate.didFinishLaunching();
    return app.exec();
}
