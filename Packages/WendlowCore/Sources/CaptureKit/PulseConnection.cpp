/*
 * Runs PulseAudio's threaded mainloop and lets other threads connect to the server and wait for
 * its answers with a deadline. Callers hold a Locker around the context and wait calls; waiting
 * releases the lock so that callbacks on the loop's thread can run and wake them. context() blocks
 * until the connection is ready or has failed, while readyContext() only starts connecting. A
 * broken context is dropped and replaced at the next request.
 */
#include "PulseConnection.h"

#include <pulse/context.h>
#include <pulse/operation.h>
#include <pulse/proplist.h>
#include <pulse/thread-mainloop.h>
#include <pulse/timeval.h>

namespace {

// Wakes every waiting thread without saying why, so each waiter has to check its own condition
// again.
void wake(pa_threaded_mainloop *loop)
{
    pa_threaded_mainloop_signal(loop, 0);
}

void onContextState(pa_context *, void *loop)
{
    wake(static_cast<pa_threaded_mainloop *>(loop));
}

void onOperationState(pa_operation *, void *loop)
{
    wake(static_cast<pa_threaded_mainloop *>(loop));
}

struct Deadline
{
    pa_threaded_mainloop *loop;
    bool passed = false;
};

void onDeadline(pa_mainloop_api *, pa_time_event *, const struct timeval *, void *data)
{
    auto *deadline = static_cast<Deadline *>(data);
    deadline->passed = true;
    wake(deadline->loop);
}

} // namespace

PulseConnection::PulseConnection()
    : m_loop(pa_threaded_mainloop_new())
{
    pa_threaded_mainloop_set_name(m_loop, "wendlow-pulse");
    pa_threaded_mainloop_start(m_loop);
}

// The context is released under the lock, but the lock must be given up before the stop, which
// waits for the loop's thread to end and would deadlock otherwise.
PulseConnection::~PulseConnection()
{
    {
        Locker lock(*this);
        dropContext();
    }
    pa_threaded_mainloop_stop(m_loop);
    pa_threaded_mainloop_free(m_loop);
}

std::shared_ptr<PulseConnection> PulseConnection::shared()
{
    static const std::shared_ptr<PulseConnection> connection = std::make_shared<PulseConnection>();
    return connection;
}

PulseConnection::Locker::Locker(PulseConnection &connection)
    : m_connection(connection)
{
    pa_threaded_mainloop_lock(m_connection.m_loop);
}

PulseConnection::Locker::~Locker()
{
    pa_threaded_mainloop_unlock(m_connection.m_loop);
}

bool PulseConnection::beginConnecting()
{
    // A failed or terminated context cannot be connected again, so a new one takes its place.
    if (m_context && !PA_CONTEXT_IS_GOOD(pa_context_get_state(m_context)))
        dropContext();
    if (m_context)
        return true;
    pa_proplist *properties = pa_proplist_new();
    pa_proplist_sets(properties, PA_PROP_APPLICATION_NAME, "Wendlow");
    pa_proplist_sets(properties, PA_PROP_APPLICATION_ID, "com.pardu.wendlow");
    m_context = pa_context_new_with_proplist(pa_threaded_mainloop_get_api(m_loop), "Wendlow", properties);
    pa_proplist_free(properties);
    if (!m_context)
        return false;
    // Set before connecting, so that no state change goes unnoticed by a waiter.
    pa_context_set_state_callback(m_context, onContextState, m_loop);
    // With NOAUTOSPAWN the library does not launch a server when none is running.
    if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        dropContext();
        return false;
    }
    return true;
}

pa_context *PulseConnection::context(int timeoutMs)
{
    if (!beginConnecting())
        return nullptr;
    // Settled means ready or failed; the connecting and authorizing states in between keep the
    // wait going.
    const auto settled = [this] {
        const pa_context_state_t state = pa_context_get_state(m_context);
        return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
    };
    wait(settled, timeoutMs);
    // A timeout also drops the context, so the next call starts afresh instead of waiting on a
    // stalled attempt.
    if (pa_context_get_state(m_context) != PA_CONTEXT_READY) {
        dropContext();
        return nullptr;
    }
    return m_context;
}

// Never waits: it returns null while the connection is still being made, and a later call can then
// find it ready.
pa_context *PulseConnection::readyContext()
{
    if (!beginConnecting())
        return nullptr;
    return pa_context_get_state(m_context) == PA_CONTEXT_READY ? m_context : nullptr;
}

bool PulseConnection::wait(const std::function<bool()> &done, int timeoutMs)
{
    if (done())
        return true;
    pa_mainloop_api *api = pa_threaded_mainloop_get_api(m_loop);
    Deadline deadline{m_loop};
    struct timeval when;
    pa_gettimeofday(&when);
    pa_timeval_add(&when, pa_usec_t(timeoutMs) * PA_USEC_PER_MSEC);
    pa_time_event *event = api->time_new(api, &when, onDeadline, &deadline);
    // Loops because a wake may be meant for another waiter or come from an unrelated state change.
    while (!done() && !deadline.passed)
        pa_threaded_mainloop_wait(m_loop);
    // The timer points to the local deadline, so it must be freed before this function returns.
    api->time_free(event);
    // Checked once more, so a result that arrives together with the deadline still counts.
    return done();
}

// Takes over the caller's reference to the operation and releases it. A null operation, meaning
// that the request could not be started, counts as a failure, as does one cancelled at the
// timeout.
bool PulseConnection::finish(pa_operation *operation, int timeoutMs)
{
    if (!operation)
        return false;
    pa_operation_set_state_callback(operation, onOperationState, m_loop);
    const bool done = wait([operation] { return pa_operation_get_state(operation) != PA_OPERATION_RUNNING; },
                           timeoutMs);
    if (!done)
        pa_operation_cancel(operation);
    const bool completed = pa_operation_get_state(operation) == PA_OPERATION_DONE;
    pa_operation_set_state_callback(operation, nullptr, nullptr);
    pa_operation_unref(operation);
    return completed;
}

void PulseConnection::signal()
{
    wake(m_loop);
}

void PulseConnection::dropContext()
{
    if (!m_context)
        return;
    // Detached first, because disconnecting changes the state and would otherwise call back during
    // the teardown.
    pa_context_set_state_callback(m_context, nullptr, nullptr);
    pa_context_disconnect(m_context);
    pa_context_unref(m_context);
    m_context = nullptr;
}
