// Renders every window and page of Wendlow in each of its states, light and dark:
//   wendlow-screenshots DIR [NAME-PATTERN]
// Run it through scripts/screenshots, which gives it a throw-away home in the headless desktop.
// With a pattern (a regular expression), only the states whose names match it are rendered.
#include "Shooter.h"
#include "WindowState.h"

#include "Shell/AppDelegate.h"
#include "Shell/QuitSignals.h"

#include <QApplication>
#include <QDir>
#include <QRegularExpression>

#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Wendlow"));
    QApplication::setQuitOnLastWindowClosed(false);
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: wendlow-screenshots DIR [NAME-PATTERN]\n");
        return 2;
    }
    QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!folder.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "wendlow-screenshots: cannot make %s\n", argv[1]);
        return 1;
    }
    const QRegularExpression pattern(argc == 3 ? QString::fromLocal8Bit(argv[2]) : QString());
    QuitSignals::install();

    AppDelegate delegate;
    delegate.didFinishLaunching();
    // The first window appears once the first permission reading is in.
    WindowStates::waitFor([&delegate] { return delegate.isLaunchFinished(); });

    Shooter shooter(folder);
    for (const WindowState &state : WindowStates::all()) {
        if (pattern.match(state.name).hasMatch())
            shooter.shoot(state, delegate);
    }
    std::printf("%d pictures written, %d failed\n", shooter.written(), shooter.failed());
    return shooter.failed() == 0 ? 0 : 1;
}
