/*
 * Turns the server's source and server events into debounced changed() signals. connectToServer()
 * opens a context on the connection's loop; onState and onEvent run on that loop's thread and post
 * their news to the watch's own thread, where m_watching and both timers are used. serverReady()
 * and serverLost() start the burst or the retry timer there, and a retry leads back to
 * connectToServer(). m_context is touched only under the connection's lock.
 */
#include "SourceWatch.h"

#include "PulseConnection.h"

#include <pulse/context.h>
#include <pulse/operation.h>
#include <pulse/proplist.h>
#include <pulse/subscribe.h>
#include <pulse/thread-mainloop.h>

#include <utility>

namespace {

using EventHandler = void (*)(pa_context *, int, quint32, void *);

// Fits a handler that takes a plain int to libpulse's event callback, with one function per
// handler, so the header needs no libpulse enum.
template <EventHandler handler>
void forwardEvent(pa_context *context, pa_subscription_event_type_t type, uint32_t index, void *data)
{
    handler(context, int(type), index, data);
}

} // namespace

SourceWatch::SourceWatch(QObject *parent)
    : QObject(parent), m_pulse(std::make_unique<PulseConnection>())
{
    // Loading a device gives a new source, a change of it and often a server change at once.
    m_burst.setSingleShot(true);
    m_burst.setInterval(50);
    connect(&m_burst, &QTimer::timeout, this, &SourceWatch::changed);
    m_retry.setSingleShot(true);
    m_retry.setInterval(retryMs);
    connect(&m_retry, &QTimer::timeout, this, &SourceWatch::connectToServer);
    connectToServer();
}

SourceWatch::~SourceWatch()
{
    // The context must go before m_pulse, whose loop it runs on, is destroyed.
    PulseConnection::Locker lock(*m_pulse);
    dropContext();
}

void SourceWatch::connectToServer()
{
    PulseConnection::Locker lock(*m_pulse);
    // On a retry the failed context is still held here.
    dropContext();
    pa_proplist *properties = pa_proplist_new();
    pa_proplist_sets(properties, PA_PROP_APPLICATION_NAME, "Wendlow");
    pa_proplist_sets(properties, PA_PROP_APPLICATION_ID, "com.pardu.wendlow");
    m_context = pa_context_new_with_proplist(pa_threaded_mainloop_get_api(m_pulse->mainloop()), "Wendlow devices",
                                             properties);
    pa_proplist_free(properties);
    if (!m_context) {
        m_retry.start();
        return;
    }
    pa_context_set_state_callback(m_context, onState, this);
    pa_context_set_subscribe_callback(m_context, forwardEvent<&SourceWatch::onEvent>, this);
    if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        dropContext();
        m_retry.start();
    }
}

void SourceWatch::dropContext()
{
    if (!m_context)
        return;
    // Callbacks are cleared first: disconnecting reports a terminated state, which would reach
    // onState and post a serverLost().
    pa_context_set_state_callback(m_context, nullptr, nullptr);
    pa_context_set_subscribe_callback(m_context, nullptr, nullptr);
    pa_context_disconnect(m_context);
    pa_context_unref(m_context);
    m_context = nullptr;
}

// Runs on the connection's loop thread with its lock held.
void SourceWatch::onState(pa_context *context, void *data)
{
    auto *watch = static_cast<SourceWatch *>(data);
    const pa_context_state_t state = pa_context_get_state(context);
    if (state == PA_CONTEXT_READY) {
        const auto mask = pa_subscription_mask_t(PA_SUBSCRIPTION_MASK_SOURCE | PA_SUBSCRIPTION_MASK_SERVER);
        // Releasing the reference does not cancel the request.
        if (pa_operation *operation = pa_context_subscribe(context, mask, nullptr, nullptr))
            pa_operation_unref(operation);
        QMetaObject::invokeMethod(watch, &SourceWatch::serverReady, Qt::QueuedConnection);
    } else if (!PA_CONTEXT_IS_GOOD(state)) {
        QMetaObject::invokeMethod(watch, &SourceWatch::serverLost, Qt::QueuedConnection);
    }
}

// Runs on the connection's loop thread with its lock held.
void SourceWatch::onEvent(pa_context *, int, quint32, void *data)
{
    auto *watch = static_cast<SourceWatch *>(data);
    // Each start begins the 50 ms again: events at 0, 30 and 60 ms give one changed() at about 110
    // ms.
    QMetaObject::invokeMethod(watch, [watch] { watch->m_burst.start(); }, Qt::QueuedConnection);
}

void SourceWatch::serverReady()
{
    const bool wasWatching = std::exchange(m_watching, true);
    // Whatever changed while there was no subscription is told now.
    if (!wasWatching)
        m_burst.start();
}

void SourceWatch::serverLost()
{
    // Failed retries find m_watching already false, so a long outage is told once, not at every
    // attempt.
    if (std::exchange(m_watching, false))
        m_burst.start();
    m_retry.start();
}
