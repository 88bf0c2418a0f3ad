/*
 * Runs PulseAudio as a child process, points PULSE_SERVER at its socket and asks with pactl until
 * it answers. The server counts as ready once the sine source reads back as the default. The
 * destructor ends the server and writes back the PULSE_SERVER value saved at construction.
 */
#include "PrivateSoundServer.h"

#include "Pactl.h"

#include <QDeadlineTimer>
#include <QThread>

#include <csignal>
#include <sys/prctl.h>

PrivateSoundServer::PrivateSoundServer()
    : m_previous(qgetenv("PULSE_SERVER"))
{
    const QString socket = m_dir.filePath(QStringLiteral("native"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Off the session bus, where the desktop's server already holds the server's bus name.
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/bus"));
    m_server.setProcessEnvironment(environment);
    m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_server.setStandardOutputFile(QProcess::nullDevice());
    // The server ends with this process, however this process ends.
    m_server.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    // Without a fork the child is the server itself, so processId() and the death signal reach the
    // right process. -n skips the default script, which leaves the modules named here, and the
    // idle time of -1 keeps the server up between clients.
    m_server.start(QStringLiteral("pulseaudio"),
                   {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                    QStringLiteral("--use-pid-file=no"), QStringLiteral("--log-level=error"),
                    QStringLiteral("-L"), QStringLiteral("module-native-protocol-unix socket=%1 auth-anonymous=1").arg(socket),
                    QStringLiteral("-L"), QStringLiteral("module-null-sink sink_name=wendlow_null"),
                    QStringLiteral("-L"),
                    QStringLiteral("module-sine-source source_name=wendlow_sine rate=48000 frequency=440"),
                    QStringLiteral("-L"), QStringLiteral("module-null-source source_name=wendlow_silent rate=48000")});
    if (!m_server.waitForStarted(20000))
        return;
    // pactl inherits this variable and finds the new socket through it, so it must be set before
    // the first call below.
    qputenv("PULSE_SERVER", "unix:" + socket.toUtf8());
    const QDeadlineTimer deadline(60000);
    // A started process may not listen yet, so pactl is asked again after each empty answer.
    while (!deadline.hasExpired() && m_server.state() == QProcess::Running) {
        if (!pactl({QStringLiteral("info")}).isEmpty()) {
            pactl({QStringLiteral("set-default-source"), QStringLiteral("wendlow_sine")});
            pactl({QStringLiteral("set-default-sink"), QStringLiteral("wendlow_null")});
            // The results of the two set calls are dropped; reading the source back is what
            // decides readiness.
            m_ready = pactl({QStringLiteral("get-default-source")}) == QLatin1String("wendlow_sine");
            return;
        }
        QThread::msleep(50);
    }
}

PrivateSoundServer::~PrivateSoundServer()
{
    // A killed server cannot tidy up after itself; its socket goes with the temporary folder,
    // which is removed after this body has run.
    if (m_server.state() != QProcess::NotRunning) {
        ::kill(pid_t(m_server.processId()), SIGCONT);
        m_server.kill();
        m_server.waitForFinished(10000);
    }
    qputenv("PULSE_SERVER", m_previous);
}
