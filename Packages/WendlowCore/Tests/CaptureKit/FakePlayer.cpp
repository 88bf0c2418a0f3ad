/*
 * Runs the player script as a child process and talks to it over the session bus. The constructor
 * starts it and waits for its ready line, the queries are blocking D-Bus calls, and the destructor
 * ends it. Whether it sounds is read from the sound server instead, by way of the process table.
 */
#include "FakePlayer.h"

#include "CaptureKit/MprisPlayer.h"
#include "CaptureKit/ProcessTable.h"
#include "CaptureKit/PulseSinkInputs.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QDir>
#include <QFileInfo>

#include <signal.h>

namespace {

const QString path = QStringLiteral("/org/mpris/MediaPlayer2");

QDBusMessage callPlayer(const QString &service, const QString &interface, const QString &method,
                        const QVariantList &arguments = {})
{
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    // Waits at most 5 seconds, so a hung player yields an error message here, which the callers
    // check for, and does not block the test for good.
    return QDBusConnection::sessionBus().call(message, QDBus::Block, 5000);
}

} // namespace

FakePlayer::FakePlayer(const Options &options)
    : m_options(options)
{
    const QString script = QStringLiteral(WENDLOW_SOURCE_DIR "/Packages/WendlowCore/Tests/CaptureKit/fake_mpris_player.py");
    QStringList arguments{script,
                          QStringLiteral("--name"), options.name, QStringLiteral("--status"), options.status,
                          QStringLiteral("--desktop-entry"), options.desktopEntry,
                          QStringLiteral("--binary"), options.binary};
    if (options.sound)
        arguments << QStringLiteral("--sound");
    // The script's errors appear in the test's output, while its standard output stays readable
    // for the ready line.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral("/usr/bin/python3"), arguments);
    if (m_process.waitForStarted(10000)) {
        // Goes on until a whole line is there. If the script ends or is silent for 20 seconds, the
        // loop ends too, and the line read below is not "ready".
        while (!m_process.canReadLine() && m_process.waitForReadyRead(20000)) {
        }
        m_ready = m_process.readLine().trimmed() == "ready";
    }
}

FakePlayer::~FakePlayer()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    // A stopped process does not act on SIGTERM until it is continued; without this the wait below
    // would run its full 10 seconds and end in kill().
    if (m_hung)
        ::kill(pid_t(pid()), SIGCONT);
    m_process.terminate();
    if (!m_process.waitForFinished(10000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

bool FakePlayer::isSounding() const
{
    for (const SinkInput &input : PulseSinkInputs::list()) {
        // The stream belongs to a child of the script, so the parent of its process is compared
        // with pid(). This tells apart two players that report the same binary.
        if (!input.corked && input.pid && input.binary == m_options.binary && ProcessTable::parent(*input.pid) == pid())
            return true;
    }
    return false;
}

QString FakePlayer::busName() const
{
    return MprisPlayer::busPrefix + m_options.name;
}

QString FakePlayer::status() const
{
    const QDBusMessage reply = callPlayer(busName(), QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"), {QStringLiteral("org.mpris.MediaPlayer2.Player"), QStringLiteral("PlaybackStatus")});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    // Properties.Get wraps the value in a variant, which has to be unpacked before the string can
    // be read.
    return qdbus_cast<QDBusVariant>(reply.arguments().constFirst()).variant().toString();
}

QStringList FakePlayer::calls() const
{
    const QDBusMessage reply = callPlayer(busName(), QStringLiteral("com.pardu.wendlow.FakePlayer"), QStringLiteral("Calls"));
    // A text of its own, so that a failed call cannot pass for a player that received no calls.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {QStringLiteral("(no answer)")};
    return reply.arguments().constFirst().toStringList();
}

void FakePlayer::stop()
{
    callPlayer(busName(), QStringLiteral("org.mpris.MediaPlayer2.Player"), QStringLiteral("Stop"));
}

void FakePlayer::hang()
{
    m_hung = ::kill(pid_t(pid()), SIGSTOP) == 0;
}
