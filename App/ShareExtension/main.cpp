#include "IntakeKit/ReceivedFiles.h"
#include "Services/AppTheme.h"
#include "ShareViewController.h"
#include "Utils/HomeFolders.h"

#include <QApplication>
#include <QByteArray>
#include <QDBusConnection>
#include <QList>

// wendlow-share FILE...: copies the files into Wendlow's received files and hands them to it.
// Exits with 0 once Wendlow has them, with 1 when its window is closed on a failure.
int main(int argc, char *argv[])
{
    // Every argument is a file, whatever it looks like ("-x.wav", "-platform"): Qt is shown only
    // the program's name. The paths stay bytes, so that a name that is not UTF-8 still opens.
    QList<QByteArray> paths;
    for (int i = 1; i < argc; ++i)
        paths << QByteArray(argv[i]);
    // The same base folders as Wendlow's: a relative one is ignored.
    HomeFolders::applyToProcess();
    int qtArgc = 1;
    char *qtArgv[] = {argv[0], nullptr};

    QApplication app(qtArgc, qtArgv);
    QApplication::setApplicationDisplayName(QStringLiteral("Wendlow"));
    QApplication::setDesktopFileName(QStringLiteral("com.pardu.wendlow.share"));
    // Wendlow's look, in the appearance chosen in its Settings (by default the desktop's).
    AppTheme::shared().start();

    // Always the received files of the real data folder, which Wendlow makes at every launch.
    ShareViewController window(paths, ReceivedFiles::shareFolder(), QDBusConnection::sessionBus());
    QObject::connect(&window, &ShareViewController::ended, &app, &QCoreApplication::exit, Qt::QueuedConnection);
    window.show();
    return app.exec();
}
