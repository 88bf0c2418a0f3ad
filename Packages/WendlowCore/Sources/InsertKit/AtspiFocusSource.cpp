#include "AtspiFocusSource.h"

#include "Log.h"

#include <QMetaObject>

#include <atspi/atspi.h>

#include <thread>
#include <vector>
#include <unordered_map>

namespace {

constexpr int callTimeoutMs = 250;

FocusedElement::Role roleOf(AtspiRole role)
{
    using Role = FocusedElement::Role;
    switch (role) {
    case ATSPI_ROLE_TEXT:
    case ATSPI_ROLE_ENTRY:
    case ATSPI_ROLE_PASSWORD_TEXT:
    case ATSPI_ROLE_PARAGRAPH:
        return Role::text;
    case ATSPI_ROLE_COMBO_BOX:
        return Role::comboBox;
    case ATSPI_ROLE_SPIN_BUTTON:
        return Role::spinButton;
    case ATSPI_ROLE_DOCUMENT_WEB:
    case ATSPI_ROLE_DOCUMENT_TEXT:
    case ATSPI_ROLE_DOCUMENT_FRAME:
        return Role::document;
    case ATSPI_ROLE_TERMINAL:
        return Role::terminal;
    case ATSPI_ROLE_PUSH_BUTTON:
    case ATSPI_ROLE_TOGGLE_BUTTON:
    case ATSPI_ROLE_RADIO_BUTTON:
    case ATSPI_ROLE_CHECK_BOX:
        return Role::button;
    case ATSPI_ROLE_LIST:
    case ATSPI_ROLE_LIST_BOX:
    case ATSPI_ROLE_LIST_ITEM:
        return Role::list;
    case ATSPI_ROLE_TABLE:
    case ATSPI_ROLE_TABLE_CELL:
        return Role::table;
    case ATSPI_ROLE_TREE:
    case ATSPI_ROLE_TREE_TABLE:
    case ATSPI_ROLE_TREE_ITEM:
        return Role::tree;
    case ATSPI_ROLE_IMAGE:
    case ATSPI_ROLE_ICON:
        return Role::image;
    case ATSPI_ROLE_INVALID:
        return Role::none;
    default:
        return Role::other;
    }
}

// One failed call: a timeout or a vanished element ends the reading.
struct CallError
{
    GError *error = nullptr;
    ~CallError() { g_clear_error(&error); }
    GError **out()
    {
        g_clear_error(&error);
        return &error;
    }
    explicit operator bool() const { return error != nullptr; }
};

std::optional<QRect> rectFrom(AtspiRect *rect)
{
    if (!rect)
        return std::nullopt;
    const QRect result(rect->x, rect->y, rect->width, rect->height);
    g_free(rect);
    return result;
}

} // namespace

struct AtspiFocusSource::Worker
{
    GMainContext *context = nullptr;
    std::thread thread;
    QPointer<QObject> receiver;

    // Worker thread only.
    bool connected = false;
    AtspiAccessible *lastFocused = nullptr;
    std::unordered_map<qint64, AtspiAccessible *> focusedByProcess;

    void run();
    static void onFocusEvent(AtspiEvent *event, void *data);
    void remember(AtspiAccessible *element);
    void forget(AtspiAccessible *element);
    FocusedElement readFocused(qint64 processId);
    AtspiAccessible *searchFocused(qint64 processId);
    FocusedElement describe(AtspiAccessible *element);
};

void AtspiFocusSource::Worker::run()
{
    g_main_context_push_thread_default(context);
    // atspi_init attaches the bus to the default context first: hold that context until the
    // bus has moved to ours, so the main thread never dispatches libatspi's messages. The main
    // thread owns it while it polls; wake it and try again for a short while.
    GMainContext *defaultContext = g_main_context_default();
    bool heldDefault = false;
    for (int attempt = 0; attempt < 200 && !heldDefault; ++attempt) {
        heldDefault = g_main_context_acquire(defaultContext);
        if (!heldDefault) {
            g_main_context_wakeup(defaultContext);
            g_usleep(1000);
        }
    }
    const int status = atspi_init();
    connected = status == 0 || status == 1;
    if (connected) {
        atspi_set_timeout(callTimeoutMs, callTimeoutMs);
        atspi_set_main_context(context);
    }
    if (heldDefault)
        g_main_context_release(defaultContext);

    if (connected) {
        AtspiEventListener *listener = atspi_event_listener_new(&Worker::onFocusEvent, this, nullptr);
        CallError error;
        if (!atspi_event_listener_register(listener, "object:state-changed:focused", error.out())) {
            qCWarning(logInsert) << "Focus events are not available";
            connected = false;
        }
    } else {
        qCWarning(logInsert) << "The accessibility bus is not reachable";
    }
    GMainLoop *loop = g_main_loop_new(context, FALSE);
    g_main_loop_run(loop);
}

void AtspiFocusSource::Worker::onFocusEvent(AtspiEvent *event, void *data)
{
    auto *worker = static_cast<Worker *>(data);
    if (event->source) {
        if (event->detail1)
            worker->remember(event->source);
        else
            worker->forget(event->source);
    }
    g_boxed_free(ATSPI_TYPE_EVENT, event);
}

void AtspiFocusSource::Worker::remember(AtspiAccessible *element)
{
    CallError error;
    const qint64 pid = atspi_accessible_get_process_id(element, error.out());
    g_object_ref(element);
    if (lastFocused)
        g_object_unref(lastFocused);
    lastFocused = element;
    if (!error && pid > 0) {
        auto &slot = focusedByProcess[pid];
        g_object_ref(element);
        if (slot)
            g_object_unref(slot);
        slot = element;
    }
}

void AtspiFocusSource::Worker::forget(AtspiAccessible *element)
{
    if (lastFocused == element) {
        g_object_unref(lastFocused);
        lastFocused = nullptr;
    }
    // The per-process entry stays: it is checked for the focused state when read, and a
    // window that comes back to the front focuses the same element again.
}

FocusedElement AtspiFocusSource::Worker::readFocused(qint64 processId)
{
    if (!connected)
        return {};
    AtspiAccessible *candidate = lastFocused;
    if (processId > 0) {
        const auto found = focusedByProcess.find(processId);
        candidate = found != focusedByProcess.end() ? found->second : nullptr;
    }
    if (candidate) {
        const FocusedElement element = describe(candidate);
        if (element.present || processId <= 0)
            return element;
    } else if (processId <= 0) {
        return {};
    }
    // Focus that was given before tracking began, or whose event went missing: look for it in
    // the application's tree, within a fixed budget.
    AtspiAccessible *found = searchFocused(processId);
    if (!found)
        return {};
    remember(found);
    g_object_unref(found);
    return describe(found);
}

AtspiAccessible *AtspiFocusSource::Worker::searchFocused(qint64 processId)
{
    constexpr int nodeBudget = 600;
    constexpr gint64 timeBudgetUs = 500 * 1000;
    const gint64 deadline = g_get_monotonic_time() + timeBudgetUs;
    CallError error;

    AtspiAccessible *application = nullptr;
    AtspiAccessible *desktop = atspi_get_desktop(0);
    const int applications = desktop ? atspi_accessible_get_child_count(desktop, error.out()) : 0;
    for (int i = 0; i < applications && !application && g_get_monotonic_time() < deadline; ++i) {
        AtspiAccessible *child = atspi_accessible_get_child_at_index(desktop, i, error.out());
        if (!child)
            continue;
        if (qint64(atspi_accessible_get_process_id(child, error.out())) == processId && !error)
            application = child;
        else
            g_object_unref(child);
    }
    if (desktop)
        g_object_unref(desktop);
    if (!application)
        return nullptr;

    std::vector<AtspiAccessible *> pending{application};
    AtspiAccessible *found = nullptr;
    int visited = 0;
    while (!pending.empty() && !found) {
        AtspiAccessible *node = pending.back();
        pending.pop_back();
        if (++visited > nodeBudget || g_get_monotonic_time() >= deadline) {
            g_object_unref(node);
            break;
        }
        bool descend = node == application;
        if (!descend) {
            AtspiStateSet *states = atspi_accessible_get_state_set(node);
            const bool focused = states && atspi_state_set_contains(states, ATSPI_STATE_FOCUSED);
            descend = states && atspi_state_set_contains(states, ATSPI_STATE_SHOWING);
            if (states)
                g_object_unref(states);
            if (focused) {
                found = node;
                break;
            }
        }
        if (descend) {
            const int count = atspi_accessible_get_child_count(node, error.out());
            for (int i = count - 1; i >= 0 && !error; --i) {
                if (AtspiAccessible *child = atspi_accessible_get_child_at_index(node, i, error.out()))
                    pending.push_back(child);
            }
        }
        g_object_unref(node);
    }
    for (AtspiAccessible *node : pending)
        g_object_unref(node);
    return found;
}

FocusedElement AtspiFocusSource::Worker::describe(AtspiAccessible *element)
{
    FocusedElement result;
    CallError error;
    atspi_accessible_clear_cache(element);

    AtspiStateSet *states = atspi_accessible_get_state_set(element);
    if (!states)
        return {};
    const bool focused = atspi_state_set_contains(states, ATSPI_STATE_FOCUSED);
    const bool defunct = atspi_state_set_contains(states, ATSPI_STATE_DEFUNCT);
    result.editableState = atspi_state_set_contains(states, ATSPI_STATE_EDITABLE);
    result.singleLineState = atspi_state_set_contains(states, ATSPI_STATE_SINGLE_LINE);
    result.multiLineState = atspi_state_set_contains(states, ATSPI_STATE_MULTI_LINE);
    result.readOnlyState = atspi_state_set_contains(states, ATSPI_STATE_READ_ONLY);
    g_object_unref(states);
    // A state set that cannot be read comes back empty (no focused state): nothing is focused.
    if (!focused || defunct)
        return {};
    result.present = true;

    result.processId = atspi_accessible_get_process_id(element, error.out());
    if (error)
        result.processId = 0;
    const AtspiRole role = atspi_accessible_get_role(element, error.out());
    result.role = error ? FocusedElement::Role::none : roleOf(role);
    if (error)
        return result;  // the application does not answer: ask nothing more

    if (AtspiEditableText *editable = atspi_accessible_get_editable_text_iface(element)) {
        result.hasEditableTextInterface = true;
        g_object_unref(editable);
    }

    if (AtspiComponent *component = atspi_accessible_get_component_iface(element)) {
        result.frame = rectFrom(atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, error.out()));
        g_object_unref(component);
    }

    AtspiText *text = atspi_accessible_get_text_iface(element);
    if (!text)
        return result;
    result.hasTextInterface = true;
    const int caret = atspi_text_get_caret_offset(text, error.out());
    if (!error && caret >= 0) {
        int start = caret;
        int length = 0;
        const int selections = atspi_text_get_n_selections(text, error.out());
        if (!error && selections > 0) {
            if (AtspiRange *range = atspi_text_get_selection(text, 0, error.out())) {
                if (!error && range->start_offset >= 0 && range->end_offset >= 0) {
                    start = std::min(range->start_offset, range->end_offset);
                    length = std::abs(range->end_offset - range->start_offset);
                }
                g_free(range);
            }
        }
        result.selectionStart = start;
        result.selectionLength = length;
        if (length > 0)
            result.selectionBounds = rectFrom(atspi_text_get_range_extents(
                text, start, start + length, ATSPI_COORD_TYPE_SCREEN, error.out()));
        if (start > 0) {
            // GTK's text views now and then answer this one call with nothing while the rest of
            // the reading is fine: ask a second time before giving up.
            for (int attempt = 0; attempt < 2 && !result.characterBefore; ++attempt) {
                gchar *before = atspi_text_get_text(text, start - 1, start, error.out());
                if (!error && before && before[0])
                    result.characterBefore = QString::fromUtf8(before);
                g_free(before);
            }
            result.characterBeforeBounds = rectFrom(
                atspi_text_get_character_extents(text, start - 1, ATSPI_COORD_TYPE_SCREEN, error.out()));
            if (error)
                result.characterBeforeBounds.reset();
        }
        const int count = atspi_text_get_character_count(text, error.out());
        if (!error && start < count) {
            result.characterAtBounds = rectFrom(
                atspi_text_get_character_extents(text, start, ATSPI_COORD_TYPE_SCREEN, error.out()));
            if (error)
                result.characterAtBounds.reset();
        }
    }
    g_object_unref(text);
    return result;
}

AtspiFocusSource::AtspiFocusSource(QObject *receiver) : m_receiver(receiver) {}

AtspiFocusSource::~AtspiFocusSource()
{
    // The worker serves the process until it ends; its thread is never joined.
    if (m_worker && m_worker->thread.joinable())
        m_worker->thread.detach();
}

void AtspiFocusSource::start()
{
    if (m_worker)
        return;
    // Every connection of libatspi goes through the one accessibility bus, served by the
    // worker's context; the direct per-application connections would land on the default one.
    qputenv("ATSPI_DISABLE_P2P", "1");
    m_worker = new Worker;
    m_worker->receiver = m_receiver;
    m_worker->context = g_main_context_new();
    m_worker->thread = std::thread([worker = m_worker] { worker->run(); });
}

namespace {
struct ReadRequest
{
    AtspiFocusSource::Worker *worker;
    qint64 processId;
    std::function<void(FocusedElement)> done;
};
} // namespace

void AtspiFocusSource::read(qint64 processId, std::function<void(FocusedElement)> done)
{
    start();
    auto *request = new ReadRequest{m_worker, processId, std::move(done)};
    g_main_context_invoke_full(
        m_worker->context, G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            auto *request = static_cast<ReadRequest *>(data);
            const FocusedElement element = request->worker->readFocused(request->processId);
            if (QObject *receiver = request->worker->receiver.data()) {
                QMetaObject::invokeMethod(
                    receiver, [done = std::move(request->done), element] { done(element); },
                    Qt::QueuedConnection);
            }
            return G_SOURCE_REMOVE;
        },
        request, [](gpointer data) { delete static_cast<ReadRequest *>(data); });
}
