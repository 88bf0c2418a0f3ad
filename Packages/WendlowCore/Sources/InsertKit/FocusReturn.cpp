/*
 * Brings the last application in front that was not this one back to the front. start and remember
 * keep track of that application from the activation signal; returnFocusIfNeeded activates it and
 * returns a future, which a Waiter finishes after polling the workspace by timer, without blocking
 * the thread.
 */
#include "FocusReturn.h"

#include "FocusedTextTarget.h"
#include "Workspace.h"

#include <QPromise>
#include <QTimer>

#include <memory>

namespace {

constexpr int checks = 20;
constexpr int checkPauseMs = 25;
constexpr int settleMs = 120;

// The checks of one return: after a check that finds the application not in front, wait
// 25 ms; after the last check, 120 ms more.
struct Waiter
{
    Workspace *workspace;
    RunningApplication target;
    std::shared_ptr<QPromise<void>> promise;
    int done = 0;

    // Once the target is in front, the remaining checks run without a pause and only the 120 ms
    // are left. If it never comes, 19 pauses of 25 ms and the final 120 ms add up to about 595 ms.
    // The promise finishes either way, so the future does not tell whether the switch worked. Each
    // timer's copy of self keeps the waiter alive.
    void next(std::shared_ptr<Waiter> self)
    {
        while (done < checks) {
            ++done;
            const auto front = workspace->frontmost();
            const bool inFront = front && front->sameApplication(target);
            if (!inFront) {
                if (done == checks)
                    break;
                QTimer::singleShot(checkPauseMs, workspace, [self] { self->next(self); });
                return;
            }
        }
        QTimer::singleShot(settleMs, workspace, [self] { self->promise->finish(); });
    }
};

} // namespace

FocusReturn &FocusReturn::shared()
{
    static FocusReturn *instance = new FocusReturn(&Workspace::shared());  // lives for the process
    return *instance;
}

FocusReturn::FocusReturn(Workspace *workspace) : m_workspace(workspace) {}

void FocusReturn::start()
{
    // Takes the application already in front, which was activated before the connection below
    // exists.
    if (const auto front = m_workspace->frontmost(); front && !Workspace::isOwn(*front))
        m_lastExternalApp = front;
    // Drops the connection of an earlier start, so that calling it again does not connect twice.
    disconnect(m_observer);
    m_observer = connect(m_workspace, &Workspace::applicationActivated, this,
                         &FocusReturn::remember);
}

void FocusReturn::remember(const RunningApplication &application)
{
    if (!Workspace::isOwn(application))
        m_lastExternalApp = application;
}

QFuture<void> FocusReturn::returnFocusIfNeeded()
{
    const auto front = m_workspace->frontmost();
    if (!front || !Workspace::isOwn(*front))
        return QtFuture::makeReadyFuture();
    if (!m_lastExternalApp || m_workspace->isTerminated(*m_lastExternalApp))
        return QtFuture::makeReadyFuture();
    // An editable text field of this process with the focus is itself the target, so the focus
    // stays.
    if (FocusedTextTarget::own() == FocusedTextTarget::editable)
        return QtFuture::makeReadyFuture();

    m_workspace->activate(*m_lastExternalApp);
    auto waiter = std::make_shared<Waiter>();
    waiter->workspace = m_workspace;
    waiter->target = *m_lastExternalApp;
    waiter->promise = std::make_shared<QPromise<void>>();
    waiter->promise->start();
    QFuture<void> future = waiter->promise->future();
    waiter->next(waiter);
    return future;
}
