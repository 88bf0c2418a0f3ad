/*
 * Copies what selection owners offer by acting as an ordinary X client that asks for each target
 * in turn. read opens one Reader for all selections; it asks for the owner, then for the TARGETS
 * list, then for every listed target that holds contents. Each request goes through convert, which
 * waits for the owner's answer and takes the bytes from a property on a hidden window, piece by
 * piece for an incremental transfer. The same deadline bounds all these waits, and a request that
 * gets no answer ends that selection as incomplete.
 */
#include "X11SelectionReader.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <functional>
#include <memory>
#include <poll.h>

namespace X11SelectionReader {

namespace {

struct FreeDeleter
{
    void operator()(void *p) const { std::free(p); }
};
template <typename T>
using Owned = std::unique_ptr<T, FreeDeleter>;

// The targets that ask about the selection rather than hold its contents.
const QList<QByteArray> &questionTargets()
{
    static const QList<QByteArray> names{"TARGETS", "MULTIPLE", "TIMESTAMP", "SAVE_TARGETS", "DELETE",
                                         "INSERT_SELECTION", "INSERT_PROPERTY"};
    return names;
}

// Owns the connection and the window that receives the answers. Requests run strictly one after
// another, because all of them use the same property.
class Reader
{
public:
    // Any early return leaves m_usable false, which the caller must check before calling read.
    Reader()
        : m_connection(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(m_connection))
            return;
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        if (!screen)
            return;
        m_window = xcb_generate_id(m_connection);
        // Property changes have to be selected on this window, or the pieces of an incremental
        // transfer would arrive unnoticed.
        const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, screen->root_visual, XCB_CW_EVENT_MASK, &events);
        m_property = atom("WENDLOW_SELECTION");
        m_targets = atom("TARGETS");
        m_incr = atom("INCR");
        m_usable = m_property && m_targets && m_incr;
    }

    ~Reader()
    {
        if (m_window)
            xcb_destroy_window(m_connection, m_window);
        // Needed for a failed connection too: xcb_connect returns an object even then.
        xcb_disconnect(m_connection);
    }

    bool usable() const { return m_usable; }

    Contents read(const QByteArray &selectionName, const QDeadlineTimer &deadline)
    {
        Contents contents;
        const xcb_atom_t selection = atom(selectionName);
        Owned<xcb_get_selection_owner_reply_t> owner(
            xcb_get_selection_owner_reply(m_connection, xcb_get_selection_owner(m_connection, selection), nullptr));
        // No reply means the connection failed, which is different from a selection that nobody
        // owns: that one is complete and empty.
        if (!owner) {
            contents.complete = false;
            return contents;
        }
        if (owner->owner == XCB_NONE)
            return contents;

        std::optional<Value> list = convert(selection, m_targets, deadline);
        if (!list) {
            contents.complete = false;
            return contents;
        }
        // The list is an array of 32-bit atoms. A refused request has format 0 and so also ends
        // here, with nothing to read.
        if (list->format != 32)
            return contents;
        const auto *atoms = reinterpret_cast<const xcb_atom_t *>(list->bytes.constData());
        const qsizetype count = list->bytes.size() / qsizetype(sizeof(xcb_atom_t));
        qint64 kept = 0;
        for (qsizetype i = 0; i < count; ++i) {
            const QByteArray name = atomName(atoms[i]);
            // An owner may list a target twice; only the first one is fetched, so names in the
            // result are unique.
            if (name.isEmpty() || questionTargets().contains(name)
                || std::any_of(contents.targets.cbegin(), contents.targets.cend(),
                               [&](const auto &target) { return target.first == name; }))
                continue;
            std::optional<Value> value = convert(selection, atoms[i], deadline);
            // One unanswered target ends the selection. What was read before it stays in the
            // result.
            if (!value) {
                contents.complete = false;
                return contents;
            }
            // A refusal or a value that is not bytes skips just this target and leaves the
            // contents complete.
            if (value->refused || value->format != 8)
                continue;
            kept += value->bytes.size();
            // The sum runs over all targets of the selection. The target that crosses the limit is
            // dropped, the ones before it are kept.
            if (kept > sizeLimit) {
                contents.complete = false;
                return contents;
            }
            contents.targets.append({name, std::move(value->bytes)});
        }
        return contents;
    }

private:
    struct Value
    {
        QByteArray bytes;
        // 8, 16 or 32 as X reports it, 0 for a refusal, and -1 as takeProperty's mark for an
        // incremental transfer.
        int format = 0;
        bool refused = false; // the owner could not give this target
    };

    xcb_atom_t atom(const QByteArray &name)
    {
        // The 0 asks the server to create the atom when it does not exist yet.
        Owned<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, uint16_t(name.size()), name.constData()), nullptr));
        return reply ? reply->atom : XCB_NONE;
    }

    QByteArray atomName(xcb_atom_t atom)
    {
        Owned<xcb_get_atom_name_reply_t> reply(
            xcb_get_atom_name_reply(m_connection, xcb_get_atom_name(m_connection, atom), nullptr));
        if (!reply)
            return {};
        return QByteArray(xcb_get_atom_name_name(reply.get()), xcb_get_atom_name_name_length(reply.get()));
    }

    // The next event that the test accepts, or none once the deadline passed or the connection
    // broke; other events are dropped.
    Owned<xcb_generic_event_t> waitFor(const QDeadlineTimer &deadline,
                                       const std::function<bool(const xcb_generic_event_t *)> &wanted)
    {
        // Requests still sitting in the output buffer would never reach the owner, and the wait
        // would run to its deadline.
        xcb_flush(m_connection);
        for (;;) {
            // The queue is emptied before polling, since events that came in along with an earlier
            // reply no longer make the socket readable. It also lets an answer that is already
            // here count after the deadline.
            while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
                Owned<xcb_generic_event_t> owned(event);
                if (wanted(event))
                    return owned;
            }
            if (xcb_connection_has_error(m_connection) || deadline.hasExpired())
                return nullptr;
            // Waits at least 1 ms, so a remaining time of 0 or a negative one, which poll would
            // take as no limit, never blocks for good.
            pollfd ready{xcb_get_file_descriptor(m_connection), POLLIN, 0};
            ::poll(&ready, 1, int(std::max<qint64>(1, deadline.remainingTime())));
        }
    }

    // The property as the owner left it, deleted after reading (which lets an incremental
    // transfer go on).
    std::optional<Value> takeProperty()
    {
        // The 1 deletes the property once it is read to the end. The length counts units of four
        // bytes, so this asks for the whole value at once.
        Owned<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            m_connection,
            xcb_get_property(m_connection, 1, m_window, m_property, XCB_GET_PROPERTY_TYPE_ANY, 0, UINT32_MAX / 4),
            nullptr));
        if (!reply)
            return std::nullopt;
        Value value;
        value.format = reply->format;
        // The length is in bytes already, whatever the format.
        value.bytes = QByteArray(static_cast<const char *>(xcb_get_property_value(reply.get())),
                                 xcb_get_property_value_length(reply.get()));
        // The value of an INCR property only announces the transfer and is not contents, so the
        // format is replaced by a mark that convert looks for.
        if (reply->type == m_incr)
            value.format = -1;
        return value;
    }

    // Asks the owner for the selection as `target` and reads the answer; none when the deadline
    // passed first.
    std::optional<Value> convert(xcb_atom_t selection, xcb_atom_t target, const QDeadlineTimer &deadline)
    {
        xcb_convert_selection(m_connection, m_window, selection, target, m_property, XCB_CURRENT_TIME);
        Owned<xcb_generic_event_t> event = waitFor(deadline, [&](const xcb_generic_event_t *e) {
            // The top bit marks events sent by another client, as a selection answer is, and has
            // to be masked off before comparing the type.
            if ((e->response_type & ~0x80) != XCB_SELECTION_NOTIFY)
                return false;
            const auto *notify = reinterpret_cast<const xcb_selection_notify_event_t *>(e);
            // Matching selection and target keeps a late answer to an earlier request from being
            // taken for this one.
            return notify->requestor == m_window && notify->selection == selection && notify->target == target;
        });
        if (!event)
            return std::nullopt;
        if (reinterpret_cast<const xcb_selection_notify_event_t *>(event.get())->property == XCB_NONE) {
            Value refused;
            refused.refused = true;
            return refused;
        }
        // Reading deletes the property, and for an incremental transfer that deletion tells the
        // owner to send the first piece.
        std::optional<Value> value = takeProperty();
        if (!value || value->format != -1)
            return value;

        // An incremental transfer: each new value of the property is the next piece, and an
        // empty one ends it.
        Value whole;
        for (;;) {
            Owned<xcb_generic_event_t> change = waitFor(deadline, [&](const xcb_generic_event_t *e) {
                if ((e->response_type & ~0x80) != XCB_PROPERTY_NOTIFY)
                    return false;
                const auto *notify = reinterpret_cast<const xcb_property_notify_event_t *>(e);
                // Our own deletions raise property events too; only a new value means that a piece
                // is waiting.
                return notify->window == m_window && notify->atom == m_property
                       && notify->state == XCB_PROPERTY_NEW_VALUE;
            });
            if (!change)
                return std::nullopt;
            std::optional<Value> piece = takeProperty();
            if (!piece)
                return std::nullopt;
            // Tested after takeProperty, so the empty last piece is deleted as well, which
            // completes the exchange with the owner.
            if (piece->bytes.isEmpty())
                return whole;
            whole.format = piece->format;
            whole.bytes += piece->bytes;
            // Checked after each piece, so an endless transfer stops soon after the limit. No
            // value makes read mark the selection incomplete.
            if (whole.bytes.size() > sizeLimit)
                return std::nullopt;
        }
    }

    xcb_connection_t *m_connection;
    xcb_window_t m_window = 0;
    xcb_atom_t m_property = XCB_NONE;
    xcb_atom_t m_targets = XCB_NONE;
    xcb_atom_t m_incr = XCB_NONE;
    bool m_usable = false;
};

} // namespace

// The result has one entry per selection, in the order asked for, also when there is no display.
QList<Contents> read(const QList<QByteArray> &selections, QDeadlineTimer deadline)
{
    QList<Contents> all;
    Reader reader;
    for (const QByteArray &selection : selections) {
        if (!reader.usable()) {
            all.append(Contents{{}, false});
            continue;
        }
        all.append(reader.read(selection, deadline));
    }
    return all;
}

} // namespace X11SelectionReader
