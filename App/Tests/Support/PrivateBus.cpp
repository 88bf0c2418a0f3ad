/*
 * Starts a dbus-daemon and takes the address it prints as the sign that the bus is up. m_address
 * stays empty if that fails, and the destructor closes the connections handed out before it stops
 * the daemon.
 */
#include "PrivateBus.h"

#include <QDeadlineTimer>

PrivateBus::PrivateBus()
{
    m_daemon.setProgram(QStringLiteral("dbus-daemon"));
    m_daemon.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                           QStringLiteral("--print-address=1")});
    // As root it complains that it cannot raise its file limit; a failure shows as no address.
    m_daemon.setStandardErrorFile(QProcess::nullDevice());
    m_daemon.start();
    if (!m_daemon.waitForStarted(5000))
        return;
    QDeadlineTimer deadline(10000);
    // Waits in short slices so that a daemon that exits early ends the wait before the ten seconds
    // are over.
    while (!m_daemon.canReadLine() && !deadline.hasExpired() && m_daemon.state() == QProcess::Running)
        m_daemon.waitForReadyRead(100);
    if (m_daemon.canReadLine())
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
}

PrivateBus::~PrivateBus()
{
    // Qt keeps named connections for the whole process, so they would outlive this object.
    for (const QString &name : std::as_const(m_connections))
        QDBusConnection::disconnectFromBus(name);
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(5000))
            m_daemon.kill();
        m_daemon.waitForFinished(5000);
    }
}

QDBusConnection PrivateBus::connection(const QString &name)
{
    // Qt returns the existing connection for a name it knows, so the name is noted once and
    // disconnected once.
    if (!m_connections.contains(name))
        m_connections << name;
    return QDBusConnection::connectToBus(m_address, name);
}
