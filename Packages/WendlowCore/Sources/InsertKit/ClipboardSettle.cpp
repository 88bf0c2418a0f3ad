/*
 * Holds back a callback until other programs have stopped asking about the clipboard. whenSettled
 * creates an object that counts selection requests in a native event filter, while a 2 ms timer
 * lets check decide from those counts whether to go on. When the wait ends, one round trip to the
 * X server comes first, then the callback runs and the object deletes itself.
 */
#include "ClipboardSettle.h"

#include "Utils/Log.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>

namespace {

xcb_connection_t *qtConnection()
{
    auto *x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

} // namespace

void ClipboardSettle::whenSettled(QObject *context, std::function<void()> settled)
{
    if (!qtConnection()) {
        settled();
        return;
    }
    // Nobody keeps this pointer: the object is a child of context, so it goes with it, or deletes
    // itself after check has finished.
    new ClipboardSettle(context, std::move(settled));
}

ClipboardSettle::ClipboardSettle(QObject *context, std::function<void()> settled)
    : QObject(context), m_settled(std::move(settled))
{
    m_clock.start();
    qApp->installNativeEventFilter(this);
    m_ticks.setTimerType(Qt::PreciseTimer);
    m_ticks.setInterval(2);
    connect(&m_ticks, &QTimer::timeout, this, &ClipboardSettle::check);
    m_ticks.start();
}

ClipboardSettle::~ClipboardSettle()
{
    if (qApp)
        qApp->removeNativeEventFilter(this);
}

bool ClipboardSettle::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    // The top bit only marks events sent by another client, so it is masked off before comparing.
    if ((event->response_type & ~0x80) == XCB_SELECTION_REQUEST) {
        ++m_questions;
        m_lastQuestion = m_clock.elapsed();
    }
    return false;  // Qt answers it
}

void ClipboardSettle::check()
{
    const qint64 now = m_clock.elapsed();
    // With the last request at 20 ms the wait ends at the first tick from 30 ms on; with none,
    // from 25 ms on. Requests that keep coming are cut off at 150 ms.
    const bool settled = m_questions == 0 ? now >= graceMs : now - m_lastQuestion >= quietMs;
    if (!settled && now < limitMs)
        return;
    m_ticks.stop();
    confirmOwner();
    qCDebug(logInsert) << "Clipboard settled after" << now << "ms," << m_questions << "requests answered";
    // Moved to a local because the callback may destroy the context, and this object with it; no
    // member is touched afterwards.
    const auto settledCall = std::move(m_settled);
    deleteLater();
    settledCall();
}

// One round trip on Qt's own connection: the answers it has sent are with the server before
// the key is, and the server says who owns the clipboard now.
void ClipboardSettle::confirmOwner() const
{
    xcb_connection_t *connection = qtConnection();
    if (!connection)
        return;
    const char name[] = "CLIPBOARD";
    // The 1 asks only for an existing atom, and the length leaves out the terminating zero.
    // Replies are allocated by xcb and must be freed here.
    xcb_intern_atom_reply_t *atom =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, sizeof name - 1, name), nullptr);
    if (!atom)
        return;
    xcb_get_selection_owner_reply_t *owner =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr);
    if (!owner || owner->owner == XCB_NONE)
        qCWarning(logInsert) << "The clipboard has no owner at the paste";
    std::free(owner);
    std::free(atom);
}
