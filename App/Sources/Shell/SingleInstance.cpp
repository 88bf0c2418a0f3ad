#include "Shell/SingleInstance.h"

#include "Log.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QFileInfo>

SingleInstance::SingleInstance(QObject *parent)
    : QObject(parent)
{
}

SingleInstance::Claim SingleInstance::claim()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()) {
        qCWarning(logApp, "No session bus: running without the single-instance check");
        return Claim::noBus;
    }
    // Exported first, so that a copy started right after the name is taken finds the methods.
    bus.registerObject(objectPath, this, QDBusConnection::ExportAllSlots);
    const auto reply = bus.interface()->registerService(serviceName, QDBusConnectionInterface::DontQueueService,
                                                        QDBusConnectionInterface::DontAllowReplacement);
    if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered)
        return Claim::primary;
    bus.unregisterObject(objectPath);
    if (!reply.isValid()) {
        qCWarning(logApp, "The session bus refused the name: %s", qPrintable(reply.error().message()));
        return Claim::noBus;
    }
    return Claim::secondary;
}

QStringList SingleInstance::fileUris(const QStringList &files, const QString &workingFolder)
{
    QStringList uris;
    const QDir base(workingFolder);
    for (const QString &file : files)
        uris << QUrl::fromLocalFile(QDir::cleanPath(base.absoluteFilePath(file))).toString(QUrl::FullyEncoded);
    return uris;
}

SingleInstance::Forwarded SingleInstance::forward(const QStringList &files, const QString &workingFolder, int timeoutMs)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return {false, QStringLiteral("there is no session bus")};
    QDBusMessage call;
    if (files.isEmpty()) {
        call = QDBusMessage::createMethodCall(serviceName, objectPath, interfaceName, QStringLiteral("Activate"));
        call << QVariantMap();
    } else {
        call = QDBusMessage::createMethodCall(serviceName, objectPath, interfaceName, QStringLiteral("Open"));
        call << fileUris(files, workingFolder) << QVariantMap();
    }
    const QDBusMessage reply = bus.call(call, QDBus::Block, timeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage)
        return {false, reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage()};
    return {true, {}};
}

QList<QUrl> SingleInstance::acceptedFiles(const QStringList &uris)
{
    QList<QUrl> files;
    for (const QString &uri : uris) {
        const QUrl url(uri, QUrl::StrictMode);
        const bool local = url.isValid() && url.scheme() == QLatin1String("file")
            && (url.host().isEmpty() || url.host() == QLatin1String("localhost")) && !url.hasQuery()
            && !url.hasFragment();
        const QString path = local ? url.path(QUrl::FullyDecoded) : QString();
        if (!local || path.isEmpty() || !QDir::isAbsolutePath(path)) {
            qCWarning(logApp, "Ignored an opened address that is not a local file (%lld characters)",
                      qint64(uri.size()));
            continue;
        }
        files << QUrl::fromLocalFile(QDir::cleanPath(path));
    }
    return files;
}

void SingleInstance::Activate(const QVariantMap &)
{
    Q_EMIT activated();
}

void SingleInstance::Open(const QStringList &uris, const QVariantMap &)
{
    const QList<QUrl> files = acceptedFiles(uris);
    if (files.isEmpty())
        return;
    // The caller is answered first: queueing a large hand-over and showing the Files page
    // happen once this call has returned, so the answer never waits on them.
    QMetaObject::invokeMethod(this, [this, files] { Q_EMIT opened(files); }, Qt::QueuedConnection);
}

void SingleInstance::ActivateAction(const QString &, const QVariantList &, const QVariantMap &)
{
    Q_EMIT activated();
}
