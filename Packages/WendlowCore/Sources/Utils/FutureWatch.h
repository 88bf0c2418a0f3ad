#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>

#include <exception>
#include <optional>
#include <stdexcept>
#include <utility>

// Waiting on a future from an object's thread without blocking it. The handlers run on the
// context's thread once the future has finished, whether it succeeded, failed or was cancelled
// (a cancelled future counts once it has really ended); nothing runs when the context is gone
// by then.
namespace FutureWatch {

// What a finished future came to: a value, an error, or a cancellation without either.
template <typename T>
struct Settled
{
    std::optional<T> value;
    std::exception_ptr error;
    bool cancelled = false;
};

// Runs `done` with the finished future.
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

// What the future came to, its value taken out of it (no other holder of the future reads it
// afterwards).
template <typename T>
Settled<T> settle(QFuture<T> future)
{
    Settled<T> outcome;
    try {
        future.waitForFinished();
        if (future.resultCount() == 0)
            outcome.cancelled = true;
        else
            outcome.value = future.takeResult();
    } catch (...) {
        outcome.error = std::current_exception();
    }
    return outcome;
}

// Runs `handler` with what the future came to (settle).
template <typename T, typename Handler>
void onSettled(const QFuture<T> &future, QObject *context, Handler handler)
{
    onDone(future, context, [handler = std::move(handler)](QFuture<T> finished) mutable {
        handler(settle(std::move(finished)));
    });
}

// The future, waited for; throws for a cancelled one that holds no value.
template <typename T>
QFuture<T> finished(QFuture<T> future)
{
    future.waitForFinished();
    if (future.isCanceled() || future.resultCount() == 0)
        throw std::runtime_error("cancelled");
    return future;
}

// The value of a finished future; rethrows what it failed with, and throws for a cancelled one
// that holds no value.
template <typename T>
T valueOf(const QFuture<T> &future)
{
    return finished(future).result();
}

// The value of a finished future, taken out of it (moved, not copied): the future and its copies
// hold no value afterwards. Throws as valueOf does.
template <typename T>
T takeValueOf(const QFuture<T> &future)
{
    return finished(future).takeResult();
}

} // namespace FutureWatch
