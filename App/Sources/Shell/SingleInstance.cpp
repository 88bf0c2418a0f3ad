/*
 * Holds both ends of the hand-over between two copies. The running copy calls claim(), and its
 * slots then turn bus calls into activated() and opened(). A second copy calls forward() and words
 * a failure with notForwardedText(). m_undelivered keeps an accepted Open between its answer and
 * its signal, and m_refusing closes the slots for good. At the quit refuseHandOvers() sets that
 * flag, takes the waiting files and lets queued calls run into the refusal.
 */
#include "Shell/SingleInstance.h"

#include "Utils/Log.h"
#include "Utils/NativePath.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>

#include <algorithm>
#include <utility>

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
    // A name that is taken fails at once instead of putting this copy in a queue, and a later copy
    // cannot take the name over.
    const auto reply = bus.interface()->registerService(serviceName, QDBusConnectionInterface::DontQueueService,
                                                        QDBusConnectionInterface::DontAllowReplacement);
    if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered)
        return Claim::primary;
    // Both outcomes below leave this copy without the name, so its object must not stay exported;
    // refuseHandOvers() then finds nothing either.
    bus.unregisterObject(objectPath);
    if (!reply.isValid()) {
        qCWarning(logApp, "The session bus refused the name: %s", qPrintable(reply.error().message()));
        return Claim::noBus;
    }
    return Claim::secondary;
}

QList<QUrl> SingleInstance::refuseHandOvers()
{
    const QDBusConnection bus = QDBusConnection::sessionBus();
    // The method is static, so it finds the object through the path that claim() exported it
    // under.
    auto *exported = bus.isConnected() ? qobject_cast<SingleInstance *>(bus.objectRegisteredAt(objectPath)) : nullptr;
    QList<QUrl> undelivered;
    if (!exported || exported->m_refusing)
        return undelivered;
    // Must be set before the posted events are sent below, or the waiting calls would be accepted
    // instead of refused.
    exported->m_refusing = true;
    qCInfo(logApp, "Refusing hand-overs from now on: Wendlow is quitting");
    // Emptying the list also disarms the calls Open() has queued: their removeOne() finds nothing,
    // so no file is both returned here and passed to opened().
    for (const auto &handOver : std::exchange(exported->m_undelivered, {}))
        undelivered << handOver->files;
    // Calls that came before the quit and wait for the event loop, which runs no more, are
    // answered now (refused), not left without an answer until the process has ended.
    QCoreApplication::sendPostedEvents(exported);
    return undelivered;
}

bool SingleInstance::refused(const char *call)
{
    if (!m_refusing)
        return false;
    qCInfo(logApp, "Refused %s: Wendlow is quitting", call);
    // A direct call from this process has no bus caller to answer. The error takes the place of
    // the ordinary reply.
    if (calledFromDBus())
        sendErrorReply(quittingError, QStringLiteral("Wendlow is quitting"));
    return true;
}

// Keeps the order, but can return fewer URIs than there were files, as those without a URL are
// dropped.
QStringList SingleInstance::fileUris(const QList<QByteArray> &files, const QByteArray &workingFolder)
{
    QStringList uris;
    for (const QByteArray &file : files) {
        const QUrl url = NativePath::fileUrl(file, workingFolder);
        if (!url.isEmpty())
            uris << url.toString(QUrl::FullyEncoded);
    }
    return uris;
}

SingleInstance::Forwarded SingleInstance::forward(const QList<QByteArray> &files, const QByteArray &workingFolder,
                                                  int timeoutMs)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return {false, false, QStringLiteral("there is no session bus")};
    QDBusMessage call;
    if (files.isEmpty()) {
        call = QDBusMessage::createMethodCall(serviceName, objectPath, interfaceName, QStringLiteral("Activate"));
        call << QVariantMap();
    } else {
        call = QDBusMessage::createMethodCall(serviceName, objectPath, interfaceName, QStringLiteral("Open"));
        call << fileUris(files, workingFolder) << QVariantMap();
    }
    // Blocks this thread until the answer or the timeout, without running the event loop
    // meanwhile.
    const QDBusMessage reply = bus.call(call, QDBus::Block, timeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return {true, false, {}};
    // No answer in time: the call stays with the running copy, which may still take it.
    const bool late = QDBusError(reply).type() == QDBusError::NoReply;
    const bool quitting = reply.errorName() == quittingError;
    // An error may carry no message; its name then stands in, so that `problem` has something to
    // print.
    return {false, late, reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage(), quitting};
}

// Quitting is tested first because it is a definite refusal, while a late call may still be taken.
// Late with no files gets the general text at the end.
QString SingleInstance::notForwardedText(const Forwarded &forwarded, bool files, int timeoutMs)
{
    if (forwarded.quitting && files)
        return QStringLiteral("wendlow: the running Wendlow is quitting and did not take the files. Open them again "
                              "once it has quit.\n");
    if (forwarded.quitting)
        return QStringLiteral("wendlow: the running Wendlow is quitting. Start Wendlow again once it has quit.\n");
    if (forwarded.late && files)
        return QStringLiteral("wendlow: the running Wendlow did not answer within %1 seconds. It may still open the "
                              "files when it answers.\n")
            .arg(timeoutMs / 1000);
    return QStringLiteral("wendlow: the running Wendlow did not answer: ") + forwarded.problem + QLatin1Char('\n');
}

QList<QUrl> SingleInstance::acceptedFiles(const QStringList &uris)
{
    QList<QUrl> files;
    for (const QString &uri : uris) {
        const QUrl url(uri, QUrl::StrictMode);
        const bool local = url.isValid() && url.scheme() == QLatin1String("file")
            && (url.host().isEmpty() || url.host() == QLatin1String("localhost")) && !url.hasQuery()
            && !url.hasFragment();
        // As bytes: a name that is not UTF-8 comes percent-encoded and stays as it is.
        const QByteArray path = local ? NativePath::of(url) : QByteArray();
        // One test drops two cases: an address that is not local left the path empty, and a
        // relative path has no leading slash. The log gets the length, not the address.
        if (!path.startsWith('/')) {
            qCWarning(logApp, "Ignored an opened address that is not a local file (%lld characters)",
                      qint64(uri.size()));
            continue;
        }
        files << NativePath::url(NativePath::cleaned(path));
    }
    return files;
}

SingleInstance::HandOver SingleInstance::handOver(const QStringList &uris)
{
    // With 10003 URIs, the first 10000 are looked at and leftOut is 3. URIs that acceptedFiles()
    // drops do not count as left out.
    const qsizetype taken = std::min(uris.size(), handOverLimit);
    return {acceptedFiles(uris.mid(0, taken)), uris.size() - taken};
}

QString SingleInstance::leftOutMessage(qsizetype taken, qsizetype leftOut)
{
    const QString limit = QString::number(handOverLimit);
    const QString files = taken == 1 ? QStringLiteral(" file") : QStringLiteral(" files");
    return QStringLiteral("Wendlow took ") + QString::number(taken) + files + QStringLiteral(" and left out ")
        + QString::number(leftOut) + QStringLiteral(" more. Open the rest in groups of ") + limit
        + QStringLiteral(" or fewer.");
}

void SingleInstance::Activate(const QVariantMap &)
{
    if (refused("an activation"))
        return;
    Q_EMIT activated();
}

void SingleInstance::Open(const QStringList &uris, const QVariantMap &)
{
    if (refused("a hand-over of files"))
        return;
    // Only the first URIs are looked at, so the answer never waits on a hand-over without end.
    const HandOver taken = handOver(uris);
    // With files empty but some left out the signal still goes out, so the user can be told of the
    // limit.
    if (taken.files.isEmpty() && taken.leftOut == 0)
        return;
    // The caller is answered first: queueing a large hand-over and showing the Files page
    // happen once this call has returned, so the answer never waits on them.
    auto undelivered = std::make_shared<HandOver>(taken);
    // The list and the queued call share one object. removeOne() compares pointers, so two
    // hand-overs of the same files stay apart.
    m_undelivered << undelivered;
    QMetaObject::invokeMethod(
        this,
        [this, undelivered] {
            if (m_undelivered.removeOne(undelivered))
                Q_EMIT opened(undelivered->files, undelivered->leftOut);
        },
        Qt::QueuedConnection);
}

// The action's name and parameters are not looked at: any action counts as a plain activation.
void SingleInstance::ActivateAction(const QString &, const QVariantList &, const QVariantMap &)
{
    if (refused("an activation"))
        return;
    Q_EMIT activated();
}
