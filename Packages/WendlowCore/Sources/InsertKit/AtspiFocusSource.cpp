#include "AtspiFocusSource.h"

#include "AtspiFocusWorker.h"

#include <QMetaObject>
#include <QThread>

AtspiFocusSource::AtspiFocusSource(QObject *receiver) : m_receiver(receiver) {}

AtspiFocusSource::~AtspiFocusSource()
{
    if (!m_thread)
        return;
    // The reads already asked for are answered (every call fails at once from now on), then the
    // thread ends; the worker is deleted on it.
    m_thread->requestInterruption();
    QMetaObject::invokeMethod(m_worker, [] { QThread::currentThread()->quit(); }, Qt::QueuedConnection);
    m_thread->wait();
}

void AtspiFocusSource::start()
{
    if (m_thread)
        return;
    m_thread = std::make_unique<QThread>();
    m_thread->setObjectName(QStringLiteral("com.pardu.wendlow.focus"));
    m_worker = new AtspiFocusWorker;
    m_worker->moveToThread(m_thread.get());
    QObject::connect(m_thread.get(), &QThread::finished, m_worker, &QObject::deleteLater);
    // Queued first: the connection is made before any read is served.
    QMetaObject::invokeMethod(m_worker, &AtspiFocusWorker::connectToBus, Qt::QueuedConnection);
    m_thread->start();
}

void AtspiFocusSource::read(qint64 processId, std::function<void(FocusedElement)> done)
{
    start();
    QMetaObject::invokeMethod(
        m_worker,
        [worker = m_worker, receiver = m_receiver, processId, done = std::move(done)]() mutable {
            const FocusedElement element = worker->readFocused(processId);
            if (QObject *target = receiver.data()) {
                QMetaObject::invokeMethod(
                    target, [done = std::move(done), element] { done(element); }, Qt::QueuedConnection);
            }
        },
        Qt::QueuedConnection);
}
