#include "WendlowHandOver.h"

#include "Log.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QVariantMap>

namespace {

constexpr auto programName = "wendlow";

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
        // No answer in time from a copy that still owns the name: the call stays with it, and it
        // may still take the files when it answers, or never (it hangs, or is ended first). One
        // that has left the bus took nothing.
        if (reply.isError() && reply.error().type() == QDBusError::NoReply && isRunning()) {
            qCWarning(logShare, "Wendlow did not answer in time; it may still take the %lld file(s)", qint64(count));
            Q_EMIT done(Answer::noAnswer);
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
    const bool started = !program.isEmpty()
                         && QProcess::startDetached(program, launchArguments(files), QDir::homePath());
    if (program.isEmpty())
        qCWarning(logShare, "Wendlow is not running and no wendlow program was found");
    else if (!started)
        qCWarning(logShare, "Could not start %s", qPrintable(program));
    else
        qCInfo(logShare, "Started %s with %lld file(s)", qPrintable(program), qint64(files.size()));
    // Reported from the event loop, as an answer over the bus is.
    QMetaObject::invokeMethod(
        this, [this, started] { Q_EMIT done(started ? Answer::opened : Answer::notOpened); }, Qt::QueuedConnection);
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
