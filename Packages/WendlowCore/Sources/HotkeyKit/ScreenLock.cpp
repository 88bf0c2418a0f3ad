/*
 * Reads the lock state on a one-thread pool and holds callbacks back until a reading says
 * unlocked. A waiting callback starts the timer, each tick asks for a reading, and the first
 * unlocked result stops the timer and runs the callbacks in the order they were added.
 */
#include "ScreenLock.h"

#include "KeyboardGrab.h"

#include <QFutureWatcher>
#include <QPromise>
#include <QThreadPool>

#include <memory>
#include <utility>

namespace {

constexpr int defaultPollMs = 1000;

} // namespace

ScreenLock::ScreenLock(Check check, QObject *parent)
    : QObject(parent)
    , m_check(std::move(check))
    , m_pool(new QThreadPool)
{
    if (!m_check)
        m_check = [] { return KeyboardGrab::heldByAnother(); };
    m_pool->setMaxThreadCount(1);
    m_poll.setInterval(defaultPollMs);
    connect(&m_poll, &QTimer::timeout, this, &ScreenLock::poll);
}

ScreenLock::~ScreenLock()
{
    // A reading held up by an X server that does not answer is left to end with the process.
    if (m_pool->waitForDone(1000))
        delete m_pool;
}

QFuture<bool> ScreenLock::isLocked()
{
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    QFuture<bool> future = promise->future();
    // The task holds copies of the promise and the check, so it does not need this object to
    // outlive it.
    m_pool->start([promise, check = m_check] {
        promise->addResult(check().value_or(false));
        promise->finish();
    });
    return future;
}

void ScreenLock::whenUnlocked(std::function<void()> unlocked)
{
    m_waiting << std::move(unlocked);
    if (!m_poll.isActive())
        m_poll.start();
}

void ScreenLock::poll()
{
    // A reading can outlast the interval; ticks that come meanwhile are dropped instead of piling
    // up in the pool.
    if (m_polling)
        return;
    m_polling = true;
    auto *watcher = new QFutureWatcher<bool>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        watcher->deleteLater();
        m_polling = false;
        if (watcher->future().result() || m_waiting.isEmpty())
            return;
        m_poll.stop();
        // The list is emptied before the callbacks run, so one that calls whenUnlocked again joins
        // a new list and restarts the timer.
        for (const auto &unlocked : std::exchange(m_waiting, {}))
            unlocked();
    });
    watcher->setFuture(isLocked());
}
