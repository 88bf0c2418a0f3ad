#include "Shooter.h"
#include "Shots.h"

#include "AudioIntake.h"
#include "ShareViewController.h"

#include <QDBusConnection>
#include <QTemporaryDir>

// The share program's window keeps the standard look of the desktop (it has no appearance
// setting of its own), so it is shot once: while sending and with each of its messages.
void shootShare(Shooter &shooter, AppDelegate &)
{
    QTemporaryDir nowhere;
    const QString missing = nowhere.filePath(QStringLiteral("Received Files"));
    {
        // Never shown, so its work never starts.
        ShareViewController sending({}, missing, QDBusConnection(QString()));
        shooter.one(QStringLiteral("share-sending"), &sending);
    }
    const QList<std::pair<QString, QString>> failures{
        {QStringLiteral("share-open-first"), AudioIntake::openWendlowFirstMessage()},
        {QStringLiteral("share-not-audio"), AudioIntake::notAudioMessage()},
        {QStringLiteral("share-could-not-get"), AudioIntake::couldNotGetMessage()},
        {QStringLiteral("share-did-not-open"), ShareViewController::didNotOpenMessage()},
    };
    for (const auto &[name, message] : failures) {
        ShareViewController window({}, missing, QDBusConnection(QString()));
        window.fail(message);
        shooter.one(name, &window);
    }
}
