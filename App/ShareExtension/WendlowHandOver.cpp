#include "WendlowHandOver.h"

#include "Utils/Log.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTimer>
#include <QVariantMap>

#include <cerrno>
#include <functional>
#include <sys/syscall.h>
#include <unistd.h>
#include <utility>

namespace {

constexpr auto programName = "wendlow";

// Calls `ended` (in the context's thread) once the process has ended, which need not be a child
// of this one; at once when it has ended already. Nothing where the system cannot tell.
void whenEnded(qint64 pid, QObject *context, const std::function<void()> &ended)
{
    int descriptor = -1;
#ifdef SYS_pidfd_open
    descriptor = int(::syscall(SYS_pidfd_open, pid_t(pid), 0));
#endif
    if (descriptor < 0) {
        if (errno == ESRCH)
            QMetaObject::invokeMethod(context, ended, Qt::QueuedConnection);
        return;
    }
    auto *notifier = new QSocketNotifier(descriptor, QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context, ended);
    QObject::connect(notifier, &QObject::destroyed, [descriptor] { ::close(descriptor); });
}

// Wendlow exports its interface before it takes its name, and takes it away only as it ends: an
// owner of the name without them is a Wendlow whose exit has begun (and is held up).
bool isEnding(QDBusError::ErrorType error)
{
    return error == QDBusError::UnknownObject || error == QDBusError::UnknownInterface
        || error == QDBusError::UnknownMethod;
}

} // namespace

WendlowHandOver::WendlowHandOver(const QDBusConnection &bus, QObject *parent)
    : QObject(parent), m_bus(bus)
{
}

void WendlowHandOver::open(const QList<QUrl> &files)
{
    if (isRunning())
        callOpen(files);
    else
        launch(files);
}

bool WendlowHandOver::isRunning() const
{
    QDBusConnectionInterface *daemon = m_bus.isConnected() ? m_bus.interface() : nullptr;
    return daemon && daemon->isServiceRegistered(serviceName).value();
}

void WendlowHandOver::callOpen(const QList<QUrl> &files)
{
    QStringList uris;
    for (const QUrl &file : files)
        uris << file.toString(QUrl::FullyEncoded);
    QDBusMessage call = QDBusMessage::createMethodCall(serviceName, objectPath, interfaceName, QStringLiteral("Open"));
    call << uris << QVariantMap();
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, m_replyTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, count = files.size()] {
        watcher->deleteLater();
        const QDBusPendingReply<> reply = *watcher;
        if (reply.isError() && (reply.error().name() == quittingError || isEnding(reply.error().type()))) {
            qCWarning(logShare, "Wendlow is quitting and did not take the %lld file(s)", qint64(count));
            Q_EMIT done(Answer::quitting);
            return;
        }
        // No answer in time from a copy that still owns the name: the call stays with it, and it
        // may still take the files when it answers, or never (it hangs, or is ended first).
        if (reply.isError() && reply.error().type() == QDBusError::NoReply && isRunning()) {
            qCWarning(logShare, "Wendlow did not answer in time; it may still take the %lld file(s)", qint64(count));
            Q_EMIT done(Answer::noAnswer);
            return;
        }
        // The bus answers so for a copy that left it with the call unanswered: its exit ended it
        // before it came to the call, and it took nothing.
        if (reply.isError() && reply.error().type() == QDBusError::NoReply) {
            qCWarning(logShare, "Wendlow ended before it answered and did not take the %lld file(s)", qint64(count));
            Q_EMIT done(Answer::quitting);
            return;
        }
        if (reply.isError()) {
            qCWarning(logShare, "Wendlow did not take the files: %s", qPrintable(reply.error().name()));
            Q_EMIT done(Answer::notOpened);
            return;
        }
        qCInfo(logShare, "Handed %lld file(s) to the running Wendlow", qint64(count));
        Q_EMIT done(Answer::opened);
    });
}

void WendlowHandOver::launch(const QList<QUrl> &files)
{
    const QString program = wendlowApp();
    if (program.isEmpty()) {
        qCWarning(logShare, "Wendlow is not running and no wendlow program was found");
        return finish(Answer::notOpened);
    }
    if (!m_bus.isConnected()) {
        // Nothing to ask whether it took them: the files go on its command line.
        const bool started = QProcess::startDetached(program, launchArguments(files), QDir::homePath());
        qCWarning(logShare, "No session bus: %s Wendlow with the files, and cannot tell whether it took them",
                  started ? "started" : "could not start");
        qCDebug(logShare, "The program is %s", qPrintable(program));
        return finish(started ? Answer::noAnswer : Answer::notOpened);
    }
    // The name is watched before the program starts, so that it cannot be taken unseen.
    auto *start = new QObject(this);
    auto *name = new QDBusServiceWatcher(serviceName, m_bus, QDBusServiceWatcher::WatchForRegistration, start);
    QProcess process;
    process.setProgram(program);
    process.setWorkingDirectory(QDir::homePath());
    qint64 pid = 0;
    if (!process.startDetached(&pid)) {
        delete start;
        qCWarning(logShare, "Could not start Wendlow");
        qCDebug(logShare, "Could not start %s", qPrintable(program));
        return finish(Answer::notOpened);
    }
    qCInfo(logShare, "Started Wendlow; it gets the %lld file(s) once it answers", qint64(files.size()));
    qCDebug(logShare, "Started %s", qPrintable(program));
    m_start = start;
    connect(name, &QDBusServiceWatcher::serviceRegistered, start, [this, files] { startSettled(files, nullptr); });
    QTimer::singleShot(m_startTimeoutMs, start, [this, files] {
        startSettled(files, "did not take its name on the bus in time");
    });
    whenEnded(pid, start, [this, files] { startSettled(files, "ended before it took its name on the bus"); });
    // Asked after the watch, on the same connection: a name taken before the watch began is seen
    // here.
    if (isRunning())
        QMetaObject::invokeMethod(start, [this, files] { startSettled(files, nullptr); }, Qt::QueuedConnection);
}

void WendlowHandOver::startSettled(const QList<QUrl> &files, const char *problem)
{
    if (!m_start)
        return;
    std::exchange(m_start, nullptr)->deleteLater();
    // Whoever holds the name now gets the files, also another copy that took it first.
    if (!problem || isRunning())
        return callOpen(files);
    qCWarning(logShare, "The Wendlow that was started %s", problem);
    finish(Answer::notStarted);
}

void WendlowHandOver::finish(Answer answer)
{
    QMetaObject::invokeMethod(this, [this, answer] { Q_EMIT done(answer); }, Qt::QueuedConnection);
}

QString WendlowHandOver::wendlowApp()
{
    const QFileInfo beside(QDir(QCoreApplication::applicationDirPath()).filePath(QLatin1String(programName)));
    if (beside.isFile() && beside.isExecutable())
        return beside.filePath();
    return QStandardPaths::findExecutable(QLatin1String(programName));
}

QStringList WendlowHandOver::launchArguments(const QList<QUrl> &files)
{
    QStringList arguments{QStringLiteral("--")};
    for (const QUrl &file : files)
        arguments << file.toLocalFile();
    return arguments;
}
