/*
 * Turns each focus request into a future that the source's callback completes, starting the source
 * first if nothing has done so yet.
 */
#include "FocusTracker.h"

#include "AtspiFocusSource.h"
#include "Workspace.h"

#include <QPromise>

FocusTracker &FocusTracker::shared()
{
    static FocusTracker *tracker = new FocusTracker;  // lives for the whole process
    return *tracker;
}

FocusTracker::FocusTracker() : m_source(std::make_unique<AtspiFocusSource>(this)) {}

void FocusTracker::start()
{
    if (m_started)
        return;
    m_started = true;
    m_source->start();
}

QFuture<FocusedElement> FocusTracker::focusedElement()
{
    start();
    // Shared because std::function needs a callable that can be copied, and a QPromise can only be
    // moved.
    auto promise = std::make_shared<QPromise<FocusedElement>>();
    promise->start();
    QFuture<FocusedElement> future = promise->future();
    const auto frontmost = Workspace::shared().frontmost();
    m_source->read(frontmost ? frontmost->processId : 0, [promise](FocusedElement element) {
        promise->addResult(element);
        promise->finish();
    });
    return future;
}

void FocusTracker::setSource(std::unique_ptr<FocusSource> source)
{
    m_source = std::move(source);
    // start() returns early once m_started is set, so a source swapped in later has to be started
    // here.
    if (m_started)
        m_source->start();
}
