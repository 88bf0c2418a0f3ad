// Renders every window and page of Wendlow that it can show, light and dark:
//   wendlow-screenshots DIR
// Run it through scripts/screenshots, which gives it a throw-away home in the headless desktop.
#include "Shooter.h"
#include "Shots.h"

#include "Shell/AppDelegate.h"
#include "Shell/QuitSignals.h"

#include <QApplication>
#include <QDir>

#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Wendlow"));
    QApplication::setQuitOnLastWindowClosed(false);
    if (argc != 2) {
        std::fprintf(stderr, "usage: wendlow-screenshots DIR\n");
        return 2;
    }
    QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!folder.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "wendlow-screenshots: cannot make %s\n", argv[1]);
        return 1;
    }
    QuitSignals::install();

    AppDelegate delegate;
    delegate.didFinishLaunching();
    Shooter shooter(folder);
    // The first window appears once the first permission reading is in.
    for (int i = 0; i < 40 && !delegate.isLaunchFinished(); ++i)
        Shooter::settle(100);

    shootSetup(shooter, delegate);
    shootPages(shooter, delegate);
    shootSettings(shooter, delegate);
    shootHelp(shooter, delegate);
    shootShell(shooter, delegate);
    shootSurfaces(shooter, delegate);
    shootShare(shooter, delegate);

    std::printf("%d pictures written, %d failed\n", shooter.written(), shooter.failed());
    return shooter.failed() == 0 ? 0 : 1;
}
