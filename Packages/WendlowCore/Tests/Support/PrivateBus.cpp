/*
 * Starts a forked dbus-daemon, puts its address into this process's environment and then starts an
 * accessibility launcher that inherits it. The constructor returns early when a step fails, and
 * isReady() reports on the session bus alone, not on accessibility. The destructor ends the
 * launcher before the daemon it talks to.
 */
#include "PrivateBus.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

#include <csignal>

PrivateBus::PrivateBus()
{
    QProcess daemon;
    daemon.start(QStringLiteral("dbus-daemon"),
                 {QStringLiteral("--session"), QStringLiteral("--fork"), QStringLiteral("--nopidfile"),
                  QStringLiteral("--print-address=1"), QStringLiteral("--print-pid=1")});
    // With --fork the started process exits once the daemon runs in the background, so its end
    // means that the address and the pid are printed.
    if (!daemon.waitForFinished(10000) || daemon.exitCode() != 0)
        return;
    const QList<QByteArray> lines = daemon.readAllStandardOutput().split('\n');
    if (lines.size() < 2)
        return;
    m_address = lines.at(0).trimmed();
    // The forked daemon is no child of QProcess, so the destructor signals it by this number. Text
    // that is no number gives 0, and then no signal is sent.
    m_daemon = lines.at(1).trimmed().toLongLong();
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_address);

    QString launcher;
    // The loop does not stop at a match, so the second path wins when both exist.
    for (const QString &path : {QStringLiteral("/usr/libexec/at-spi-bus-launcher"),
                                QStringLiteral("/usr/lib/at-spi2-core/at-spi-bus-launcher")})
        if (QFile::exists(path))
            launcher = path;
    if (launcher.isEmpty())
        return;
    m_accessibility.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_accessibility.start(launcher, {QStringLiteral("--launch-immediately")});
    // Generous: on a loaded machine the bus can take its time to come up.
    const QDeadlineTimer deadline(60000);
    // A started launcher may not own its bus name yet, so a real call is repeated until one is
    // answered.
    while (!deadline.hasExpired()) {
        QProcess probe;
        probe.start(QStringLiteral("dbus-send"),
                    {QStringLiteral("--session"), QStringLiteral("--print-reply"), QStringLiteral("--dest=org.a11y.Bus"),
                     QStringLiteral("/org/a11y/bus"), QStringLiteral("org.a11y.Bus.GetAddress")});
        if (probe.waitForFinished(2000) && probe.exitCode() == 0)
            return;
        QThread::msleep(100);
    }
}

PrivateBus::~PrivateBus()
{
    if (m_accessibility.state() != QProcess::NotRunning) {
        m_accessibility.terminate();
        m_accessibility.waitForFinished(3000);
    }
    if (m_daemon > 0)
        ::kill(pid_t(m_daemon), SIGTERM);
}

bool PrivateBus::setAccessibilityEnabled(bool enabled)
{
    QProcess set;
    set.start(QStringLiteral("dbus-send"),
              {QStringLiteral("--session"), QStringLiteral("--print-reply"), QStringLiteral("--dest=org.a11y.Bus"),
               QStringLiteral("/org/a11y/bus"), QStringLiteral("org.freedesktop.DBus.Properties.Set"),
               QStringLiteral("string:org.a11y.Status"), QStringLiteral("string:IsEnabled"),
               enabled ? QStringLiteral("variant:boolean:true") : QStringLiteral("variant:boolean:false")});
    // With --print-reply dbus-send waits for the answer, so an error reply shows as a non-zero
    // exit.
    return set.waitForFinished(5000) && set.exitCode() == 0;
}
