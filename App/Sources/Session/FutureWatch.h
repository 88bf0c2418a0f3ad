#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>

#include <stdexcept>
#include <utility>

// Runs `done` with the future on the context's thread once the future has finished, whether it
// succeeded, failed or was cancelled (a cancelled future counts once it has really ended).
// Nothing runs when the context is gone by then.
namespace FutureWatch {

template <typename T, typename Done>
void onDone(const QFuture<T> &future, QObject *context, Done done)
{
    auto *watcher = new QFutureWatcher<T>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, context,
                     [watcher, done = std::move(done)]() mutable {
                         const QFuture<T> finished = watcher->future();
                         watcher->deleteLater();
                         done(finished);
                     });
    watcher->setFuture(future);
}

// The future once it finished with a value; rethrows what it failed with, and throws for a
// cancelled one that holds no value.
template <typename T>
QFuture<T> withValue(const QFuture<T> &future)
{
    QFuture<T> copy = future;
    copy.waitForFinished();
    if (copy.isCanceled() || copy.resultCount() == 0)
        throw std::runtime_error("cancelled");
    return copy;
}

// The value of a finished future; throws as withValue does.
template <typename T>
T valueOf(const QFuture<T> &future)
{
    return withValue(future).result();
}

// The value of a finished future, taken out of it (moved, not copied): the future and its copies
// hold no value afterwards. Throws as withValue does.
template <typename T>
T takeValueOf(const QFuture<T> &future)
{
    return withValue(future).takeResult();
}

} // namespace FutureWatch
