/*
 * Talks to media players on the session bus through asynchronous calls that each end in a
 * callback. snapshot() lists the bus names, sends four questions per player and reports when a
 * shared counter falls to zero, while pause() and playIfPaused() address a single connection. All
 * calls go through call(), which ties them to the caller's context: once that object is destroyed,
 * the chain stops and `done` is not called.
 */
#include "MprisPlayers.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QObject>
#include <QVariantMap>

#include <memory>

namespace MprisPlayers {

namespace {

const QString objectPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString rootInterface = QStringLiteral("org.mpris.MediaPlayer2");
const QString playerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

// A timeout or error also arrives as a reply message, so `done` runs for failures too and has to
// check the message type when the content matters.
void call(QObject *context, const QDBusMessage &message, std::function<void(const QDBusMessage &)> done)
{
    const QDBusPendingCall pending = QDBusConnection::sessionBus().asyncCall(message, timeoutMs);
    auto *watcher = new QDBusPendingCallWatcher(pending, context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [done = std::move(done)](QDBusPendingCallWatcher *finished) {
                         // The watcher is the sender of the signal being handled, so it is deleted
                         // later instead of at once.
                         finished->deleteLater();
                         done(finished->reply());
                     });
}

QDBusMessage busCall(const QString &method, const QString &name)
{
    QDBusMessage message = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
        QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus"), method);
    message << name;
    return message;
}

QDBusMessage propertyCall(const QString &service, const QString &method, const QVariantList &arguments)
{
    QDBusMessage message = QDBusMessage::createMethodCall(service, objectPath, propertiesInterface, method);
    message.setArguments(arguments);
    return message;
}

// An error or an empty reply gives an invalid QVariant, which converts to an empty string, 0 or an
// empty list. Callers therefore need no error branch of their own.
QVariant firstArgument(const QDBusMessage &reply)
{
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return reply.arguments().constFirst();
}

// Properties.Get wraps its value in a D-Bus variant, which has to be unwrapped before the text can
// be read. A failed call yields an empty status.
QString playbackStatus(const QDBusMessage &reply)
{
    return qdbus_cast<QDBusVariant>(firstArgument(reply)).variant().toString();
}

// The state of one snapshot, shared by its reply handlers. Each handler holds a shared_ptr to it,
// so it lives until the last answer has come in.
struct Gathering
{
    QList<MprisPlayer> players;
    int outstanding = 0;
    std::function<void(QList<MprisPlayer>)> done;

    void answered()
    {
        if (--outstanding == 0)
            done(players);
    }
};

// Handlers keep the index i, which stays valid because the player list no longer changes once the
// questions are sent.
void describe(QObject *context, const std::shared_ptr<Gathering> &gathering, qsizetype i)
{
    const QString name = gathering->players[i].busName;
    // Must equal the number of calls below, each of which ends in one answered(). Too small a
    // number would report before all answers are in, too large a one would never report.
    gathering->outstanding += 4;
    call(context, busCall(QStringLiteral("GetNameOwner"), name), [gathering, i](const QDBusMessage &reply) {
        gathering->players[i].owner = firstArgument(reply).toString();
        gathering->answered();
    });
    // The process behind the connection; a failed call leaves pid at 0, meaning unknown.
    call(context, busCall(QStringLiteral("GetConnectionUnixProcessID"), name), [gathering, i](const QDBusMessage &reply) {
        gathering->players[i].pid = qint32(firstArgument(reply).toUInt());
        gathering->answered();
    });
    call(context, propertyCall(name, QStringLiteral("Get"), {playerInterface, QStringLiteral("PlaybackStatus")}),
         [gathering, i](const QDBusMessage &reply) {
             gathering->players[i].playbackStatus = playbackStatus(reply);
             gathering->answered();
         });
    // One GetAll fetches both the desktop entry and the identity; a property the player does not
    // offer becomes an empty string.
    call(context, propertyCall(name, QStringLiteral("GetAll"), {rootInterface}), [gathering, i](const QDBusMessage &reply) {
        const QVariantMap properties = qdbus_cast<QVariantMap>(firstArgument(reply));
        gathering->players[i].desktopEntry = properties.value(QStringLiteral("DesktopEntry")).toString();
        gathering->players[i].identity = properties.value(QStringLiteral("Identity")).toString();
        gathering->answered();
    });
}

} // namespace

void snapshot(QObject *context, std::function<void(QList<MprisPlayer>)> done)
{
    const QDBusMessage list = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
        QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ListNames"));
    call(context, list, [context, done = std::move(done)](const QDBusMessage &reply) {
        auto gathering = std::make_shared<Gathering>();
        gathering->done = done;
        for (const QString &name : firstArgument(reply).toStringList()) {
            if (name.startsWith(MprisPlayer::busPrefix))
                gathering->players.append(MprisPlayer{name, {}, 0, {}, {}, {}});
        }
        // A failed ListNames ends here as well, so callers see it as an empty list.
        if (gathering->players.isEmpty()) {
            done({});
            return;
        }
        // Keep one count for the whole round, so that no early answer ends it.
        gathering->outstanding = 1;
        for (qsizetype i = 0; i < gathering->players.size(); ++i)
            describe(context, gathering, i);
        // Gives back the count held for the round. With two players the counter reaches 1 + 4 + 4
        // = 9, and `done` runs on the ninth answered().
        gathering->answered();
    });
}

// The reply is ignored, so `done` means that the attempt is over, not that the player has paused.
void pause(QObject *context, const QString &owner, std::function<void()> done)
{
    call(context, QDBusMessage::createMethodCall(owner, objectPath, playerInterface, QStringLiteral("Pause")),
         [done = std::move(done)](const QDBusMessage &) { done(); });
}

void playIfPaused(QObject *context, const QString &owner, std::function<void(bool)> done)
{
    call(context, propertyCall(owner, QStringLiteral("Get"), {playerInterface, QStringLiteral("PlaybackStatus")}),
         [context, owner, done = std::move(done)](const QDBusMessage &reply) {
             // A player that is playing, has stopped or did not answer is left alone, so playback
             // is resumed only from a pause.
             if (playbackStatus(reply) != QLatin1String("Paused")) {
                 done(false);
                 return;
             }
             // Sent only after the status has arrived. true means that Play was requested, even if
             // the player answered with an error.
             call(context, QDBusMessage::createMethodCall(owner, objectPath, playerInterface, QStringLiteral("Play")),
                  [done](const QDBusMessage &) { done(true); });
         });
}

} // namespace MprisPlayers
