#include "PrivateXServer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QThread>

#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// The inode of the socket that listens on the display's abstract address (the address by which
// X servers on Linux tell a taken display from a free one), from /proc/net/unix.
std::optional<QByteArray> listenerInode(int display)
{
    QFile table(QStringLiteral("/proc/net/unix"));
    if (!table.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray address = "@/tmp/.X11-unix/X" + QByteArray::number(display);
    table.readLine(); // Num RefCount Protocol Flags Type St Inode Path
    while (!table.atEnd()) {
        const QList<QByteArray> fields = table.readLine().simplified().split(' ');
        // A listener carries the accepting flag (0x10000); connections accepted on it share its path.
        if (fields.size() >= 8 && fields.at(7) == address && (fields.at(3).toUInt(nullptr, 16) & 0x10000))
            return fields.at(6);
    }
    return std::nullopt;
}

} // namespace

PrivateXServer::PrivateXServer(QStringList screens)
    : m_screens(screens.isEmpty() ? QStringList{QStringLiteral("640x480x24")} : std::move(screens))
{
}

PrivateXServer::~PrivateXServer()
{
    kill();
    release();
}

bool PrivateXServer::start()
{
    kill();
    // The killed server's display is held until the new server has its own, so the two differ.
    const auto releaseHeld = qScopeGuard([this] { release(); });
    const QString displayFile = m_dir.filePath(QStringLiteral("display-%1").arg(++m_starts));
    QString screens;
    for (qsizetype i = 0; i < m_screens.size(); ++i)
        screens += QStringLiteral(" -screen %1 %2").arg(i).arg(m_screens.at(i));
    // The shell only opens the file the server writes its display number to.
    m_process.start(QStringLiteral("/bin/sh"),
                    {QStringLiteral("-c"),
                     QStringLiteral("exec Xvfb -displayfd 3 -nolisten tcp -noreset%1 3>\"$0\"").arg(screens),
                     displayFile});
    if (!m_process.waitForStarted(10000))
        return false;
    QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired() && m_process.state() == QProcess::Running) {
        QFile file(displayFile);
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray line = file.readLine().trimmed();
            if (!line.isEmpty() && file.atEnd()) {
                m_displayName = ':' + line;
                return true;
            }
        }
        QThread::msleep(20);
    }
    return false;
}

void PrivateXServer::kill()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    holdSocket();
    if (m_heldSocket >= 0) {
        // Killed outright: its socket file stays too, and refuses connections.
        m_process.kill();
    } else {
        m_process.terminate();
        if (m_process.waitForFinished(10000))
            return;
        m_process.kill();
    }
    m_process.waitForFinished(10000);
}

void PrivateXServer::holdSocket()
{
    bool numbered = false;
    const int display = m_displayName.mid(1).toInt(&numbered);
    const auto inode = numbered ? listenerInode(display) : std::nullopt;
    if (!inode)
        return;
    const QString fds = QStringLiteral("/proc/%1/fd").arg(m_process.processId());
    const QByteArray wanted = "socket:[" + *inode + ']';
    for (const QString &fd : QDir(fds).entryList(QDir::System | QDir::NoDotAndDotDot)) {
        char target[64] = {};
        const ssize_t length = ::readlink(QFile::encodeName(fds + QLatin1Char('/') + fd).constData(), target,
                                          sizeof target - 1);
        if (length <= 0 || QByteArray(target, length) != wanted)
            continue;
        // Called directly: Debian 12's C library declares the two without C linkage.
        const int process = int(::syscall(SYS_pidfd_open, pid_t(m_process.processId()), 0));
        if (process < 0)
            return;
        const int socket = int(::syscall(SYS_pidfd_getfd, process, fd.toInt(), 0));
        ::close(process);
        if (socket < 0)
            return;
        // Shut, the listener refuses connections and still keeps its address from everyone else.
        ::shutdown(socket, SHUT_RDWR);
        m_heldSocket = socket;
        m_heldDisplay = display;
        return;
    }
}

void PrivateXServer::release()
{
    if (m_heldSocket < 0)
        return;
    // Its file goes while the display is still held, so no other server's file is touched.
    QFile::remove(QStringLiteral("/tmp/.X11-unix/X%1").arg(m_heldDisplay));
    ::close(m_heldSocket);
    m_heldSocket = -1;
    m_heldDisplay = -1;
}
