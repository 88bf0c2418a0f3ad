#include "AtspiFocusWorker.h"

#include "AtspiBusAddress.h"
#include "Utils/Log.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QThread>

namespace {

const QString registryService = QStringLiteral("org.a11y.atspi.Registry");
const QString rootPath = QStringLiteral("/org/a11y/atspi/accessible/root");
const QString accessibleInterface = QStringLiteral("org.a11y.atspi.Accessible");
const QString componentInterface = QStringLiteral("org.a11y.atspi.Component");
const QString textInterface = QStringLiteral("org.a11y.atspi.Text");
const QString editableTextInterface = QStringLiteral("org.a11y.atspi.EditableText");

// The protocol's numbers (AtspiStateType, AtspiRole and AtspiCoordType of at-spi2-core).
namespace State {
constexpr int defunct = 6;
constexpr int editable = 7;
constexpr int focused = 12;
constexpr int multiLine = 17;
constexpr int showing = 25;
constexpr int singleLine = 26;
constexpr int readOnly = 43;
} // namespace State

constexpr uint screenCoordinates = 0;

FocusedElement::Role roleOf(uint role)
{
    using Role = FocusedElement::Role;
    switch (role) {
    case 61:   // text
    case 79:   // entry
    case 40:   // password text
    case 73:   // paragraph
        return Role::text;
    case 11:   // combo box
        return Role::comboBox;
    case 52:   // spin button
        return Role::spinButton;
    case 95:   // web document
    case 94:   // text document
    case 82:   // document frame
        return Role::document;
    case 60:   // terminal
        return Role::terminal;
    case 43:   // push button
    case 62:   // toggle button
    case 44:   // radio button
    case 7:    // check box
        return Role::button;
    case 31:   // list
    case 98:   // list box
    case 32:   // list item
        return Role::list;
    case 55:   // table
    case 56:   // table cell
        return Role::table;
    case 65:   // tree
    case 66:   // tree table
    case 91:   // tree item
        return Role::tree;
    case 27:   // image
    case 26:   // icon
        return Role::image;
    case 0:    // invalid
        return Role::none;
    default:
        return Role::other;
    }
}

bool has(const QList<uint> &states, int state)
{
    const qsizetype word = state / 32;
    return word < states.size() && (states.at(word) & (1u << (state % 32))) != 0;
}

} // namespace

AtspiFocusWorker::AtspiFocusWorker()
    : m_name(QStringLiteral("com.pardu.wendlow.focus-%1").arg(quintptr(this), 0, 16)), m_bus(m_name)
{
}

AtspiFocusWorker::~AtspiFocusWorker()
{
    // Also a connection that failed is kept under its name until then.
    QDBusConnection::disconnectFromBus(m_name);
}

void AtspiFocusWorker::connectToBus()
{
    const QString address = AtspiBusAddress::find();
    if (!address.isEmpty())
        m_bus = QDBusConnection::connectToBus(address, m_name);
    m_connected = m_bus.isConnected();
    if (!m_connected) {
        qCWarning(logInsert) << "The accessibility bus is not reachable";
        return;
    }
    // The applications send focus events once a listener has asked the registry for them.
    const bool following = m_bus.connect(QString(), QString(), QStringLiteral("org.a11y.atspi.Event.Object"),
                                         QStringLiteral("StateChanged"), {QStringLiteral("focused")},
                                         QString(), this, SLOT(onStateChanged(QDBusMessage)));
    // The default timeout: the bus may have to start the registry first.
    const Element registry{registryService, QStringLiteral("/org/a11y/atspi/registry")};
    const bool registered = following
        && call(registry, QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("RegisterEvent"),
                {QStringLiteral("object:state-changed:focused"), QStringList(), QString()}, QString(), -1);
    if (!registered) {
        qCWarning(logInsert) << "Focus events are not available";
        m_connected = false;
        return;
    }
    // Window activations tell when a browser's window comes to the front (see wakeWindow).
    m_bus.connect(QString(), QString(), QStringLiteral("org.a11y.atspi.Event.Window"), QStringLiteral("Activate"),
                  this, SLOT(onWindowActivated(QDBusMessage)));
    call(registry, QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("RegisterEvent"),
         {QStringLiteral("window:activate"), QStringList(), QString()}, QString(), -1);
    for (const Element &application : children({registryService, rootPath}))
        wakeWindowsOf(application);
}

void AtspiFocusWorker::onWindowActivated(const QDBusMessage &message)
{
    const Element window{message.service(), message.path()};
    if (!window.service.isEmpty() && !window.path.isEmpty())
        wakeWindow(window);
}

void AtspiFocusWorker::wakeWindowsOf(const Element &application)
{
    for (const Element &window : children(application))
        wakeWindow(window);
}

void AtspiFocusWorker::wakeWindow(const Element &window)
{
    // Chromium and the Electron applications build the accessible tree of their pages, and
    // report its fields, only once an assistive technology reads the attributes of one of their
    // windows; every other toolkit just answers.
    call(window, accessibleInterface, QStringLiteral("GetAttributes"), {}, QString());
}

void AtspiFocusWorker::onStateChanged(const QDBusMessage &message)
{
    const QVariantList arguments = message.arguments();
    if (arguments.size() < 2 || arguments.at(0).toString() != QLatin1String("focused"))
        return;
    const Element element{message.service(), message.path()};
    if (element.service.isEmpty() || element.path.isEmpty())
        return;
    if (arguments.at(1).toInt() != 0)
        remember(element);
    else
        forget(element);
}

void AtspiFocusWorker::remember(const Element &element)
{
    m_lastFocused = element;
    const std::optional<qint64> pid = processIdOf(element.service);
    if (pid && *pid > 0)
        m_focusedByProcess.insert_or_assign(*pid, element);
}

void AtspiFocusWorker::forget(const Element &element)
{
    if (m_lastFocused == element)
        m_lastFocused.reset();
    // The per-process entry stays: it is checked for the focused state when read, and a
    // window that comes back to the front focuses the same element again.
}

FocusedElement AtspiFocusWorker::readFocused(qint64 processId)
{
    if (!m_connected)
        return {};
    std::optional<Element> candidate = m_lastFocused;
    if (processId > 0) {
        const auto found = m_focusedByProcess.find(processId);
        candidate = found != m_focusedByProcess.end() ? std::optional(found->second) : std::nullopt;
    }
    if (candidate) {
        const FocusedElement element = describe(*candidate);
        if (element.present || processId <= 0)
            return element;
    } else if (processId <= 0) {
        return {};
    }
    // Focus that was given before tracking began, or whose event went missing: look for it in
    // the application's tree, within a fixed budget.
    const std::optional<Element> found = searchFocused(processId);
    if (!found)
        return {};
    remember(*found);
    return describe(*found);
}

std::optional<AtspiFocusWorker::Element> AtspiFocusWorker::applicationOf(qint64 processId,
                                                                       const QDeadlineTimer &deadline)
{
    for (const Element &candidate : children({registryService, rootPath})) {
        if (deadline.hasExpired())
            break;
        if (processIdOf(candidate.service) == processId)
            return candidate;
    }
    return std::nullopt;
}

std::optional<AtspiFocusWorker::Element> AtspiFocusWorker::searchFocused(qint64 processId)
{
    constexpr int nodeBudget = 600;
    const QDeadlineTimer deadline(500);

    const std::optional<Element> application = applicationOf(processId, deadline);
    if (!application)
        return std::nullopt;

    std::vector<Element> pending{*application};
    int visited = 0;
    while (!pending.empty()) {
        const Element node = pending.back();
        pending.pop_back();
        if (++visited > nodeBudget || deadline.hasExpired())
            break;
        bool descend = node == *application;
        if (!descend) {
            const std::optional<QList<uint>> nodeStates = states(node);
            if (!nodeStates)
                continue;
            if (has(*nodeStates, State::focused))
                return node;
            descend = has(*nodeStates, State::showing);
        }
        if (descend) {
            const std::vector<Element> nodeChildren = children(node);
            pending.insert(pending.end(), nodeChildren.rbegin(), nodeChildren.rend());
        }
    }
    // A browser that has not built its page's tree yet shows no focus: waking it lets the
    // next reading find it.
    wakeWindowsOf(*application);
    return std::nullopt;
}

FocusedElement AtspiFocusWorker::describe(const Element &element)
{
    // A state set that cannot be read: nothing is focused.
    const std::optional<QList<uint>> elementStates = states(element);
    if (!elementStates || !has(*elementStates, State::focused) || has(*elementStates, State::defunct))
        return {};
    FocusedElement result;
    result.present = true;
    result.editableState = has(*elementStates, State::editable);
    result.singleLineState = has(*elementStates, State::singleLine);
    result.multiLineState = has(*elementStates, State::multiLine);
    result.readOnlyState = has(*elementStates, State::readOnly);

    result.processId = processIdOf(element.service).value_or(0);
    const auto role = call(element, accessibleInterface, QStringLiteral("GetRole"), {}, QStringLiteral("u"));
    if (!role)
        return result;  // the application does not answer: ask nothing more
    result.role = roleOf(role->constFirst().toUInt());

    const auto interfaces = call(element, accessibleInterface, QStringLiteral("GetInterfaces"), {}, QStringLiteral("as"));
    const QStringList names = interfaces ? qdbus_cast<QStringList>(interfaces->constFirst()) : QStringList();
    result.hasEditableTextInterface = names.contains(editableTextInterface);
    if (names.contains(componentInterface))
        result.frame = rect(element, componentInterface, QStringLiteral("GetExtents"), {screenCoordinates});
    if (names.contains(textInterface)) {
        result.hasTextInterface = true;
        readText(element, result);
    }
    return result;
}

void AtspiFocusWorker::readText(const Element &element, FocusedElement &result)
{
    const std::optional<int> caret = intProperty(element, textInterface, QStringLiteral("CaretOffset"));
    if (!caret || *caret < 0)
        return;
    int start = *caret;
    int length = 0;
    const auto selections = call(element, textInterface, QStringLiteral("GetNSelections"), {}, QStringLiteral("i"));
    if (selections && selections->constFirst().toInt() > 0) {
        const auto range = call(element, textInterface, QStringLiteral("GetSelection"), {0}, QStringLiteral("ii"));
        if (range) {
            const int from = range->at(0).toInt();
            const int to = range->at(1).toInt();
            if (from >= 0 && to >= 0) {
                start = std::min(from, to);
                length = std::abs(to - from);
            }
        }
    }
    result.selectionStart = start;
    result.selectionLength = length;
    if (length > 0)
        result.selectionBounds = rect(element, textInterface, QStringLiteral("GetRangeExtents"),
                                      {start, start + length, screenCoordinates});
    if (start > 0) {
        // GTK's text views now and then answer this one call with nothing while the rest of
        // the reading is fine: ask a second time before giving up.
        for (int attempt = 0; attempt < 2 && !result.characterBefore; ++attempt)
            readCharacterBefore(element, start, result);
        result.characterBeforeBounds = rect(element, textInterface, QStringLiteral("GetCharacterExtents"),
                                            {start - 1, screenCoordinates});
    }
    const std::optional<int> count = intProperty(element, textInterface, QStringLiteral("CharacterCount"));
    if (count && start < *count)
        result.characterAtBounds = rect(element, textInterface, QStringLiteral("GetCharacterExtents"),
                                        {start, screenCoordinates});
}

// The character before the caret with the offset where the answer starts: asked relative to
// the caret first, which answers with its own offsets; else as a range, which some applications
// (Konsole) answer with more than was asked for, from the range's start.
void AtspiFocusWorker::readCharacterBefore(const Element &element, int caret, FocusedElement &result)
{
    constexpr uint characterBoundary = 0;
    const auto relative = call(element, textInterface, QStringLiteral("GetTextBeforeOffset"),
                               {caret, characterBoundary}, QStringLiteral("sii"));
    if (relative && !relative->at(0).toString().isEmpty() && relative->at(1).toInt() >= 0
        && relative->at(1).toInt() < caret) {
        result.characterBefore = relative->at(0).toString();
        result.characterBeforeOffset = relative->at(1).toInt();
        return;
    }
    const auto range = call(element, textInterface, QStringLiteral("GetText"), {caret - 1, caret}, QStringLiteral("s"));
    if (range && !range->constFirst().toString().isEmpty()) {
        result.characterBefore = range->constFirst().toString();
        result.characterBeforeOffset = caret - 1;
    }
}

// One call of the bus, answered within the timeout with arguments of that signature (an empty
// signature: any). A call that fails, times out or answers otherwise has no answer; so has
// every call once the reader is stopping.
std::optional<QVariantList> AtspiFocusWorker::call(const Element &element, const QString &interface,
                                                   const QString &method, const QVariantList &arguments,
                                                   const QString &signature, int timeoutMs)
{
    if (QThread::currentThread()->isInterruptionRequested())
        return std::nullopt;
    QDBusMessage message = QDBusMessage::createMethodCall(element.service, element.path, interface, method);
    message.setArguments(arguments);
    const QDBusMessage reply = m_bus.call(message, QDBus::Block, timeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || (!signature.isEmpty() && reply.signature() != signature))
        return std::nullopt;
    return reply.arguments();
}

std::optional<int> AtspiFocusWorker::intProperty(const Element &element, const QString &interface,
                                                 const QString &name)
{
    const auto reply = call(element, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                            {interface, name}, QStringLiteral("v"));
    if (!reply)
        return std::nullopt;
    const QVariant value = qdbus_cast<QDBusVariant>(reply->constFirst()).variant();
    if (value.metaType() != QMetaType::fromType<int>())
        return std::nullopt;
    return value.toInt();
}

std::optional<QRect> AtspiFocusWorker::rect(const Element &element, const QString &interface,
                                            const QString &method, const QVariantList &arguments)
{
    // Component answers one (iiii) structure, Text four integers.
    const bool structure = interface == componentInterface;
    const auto reply = call(element, interface, method, arguments,
                            structure ? QStringLiteral("(iiii)") : QStringLiteral("iiii"));
    if (!reply)
        return std::nullopt;
    if (!structure)
        return QRect(reply->at(0).toInt(), reply->at(1).toInt(), reply->at(2).toInt(), reply->at(3).toInt());
    int x = 0, y = 0, width = 0, height = 0;
    const QDBusArgument values = reply->constFirst().value<QDBusArgument>();
    values.beginStructure();
    values >> x >> y >> width >> height;
    values.endStructure();
    return QRect(x, y, width, height);
}

std::optional<QList<uint>> AtspiFocusWorker::states(const Element &element)
{
    const auto reply = call(element, accessibleInterface, QStringLiteral("GetState"), {}, QStringLiteral("au"));
    if (!reply)
        return std::nullopt;
    return qdbus_cast<QList<uint>>(reply->constFirst());
}

std::vector<AtspiFocusWorker::Element> AtspiFocusWorker::children(const Element &element)
{
    std::vector<Element> result;
    const auto reply = call(element, accessibleInterface, QStringLiteral("GetChildren"), {}, QStringLiteral("a(so)"));
    if (!reply)
        return result;
    const QDBusArgument list = reply->constFirst().value<QDBusArgument>();
    list.beginArray();
    while (!list.atEnd()) {
        QString service;
        QDBusObjectPath path;
        list.beginStructure();
        list >> service >> path;
        list.endStructure();
        result.push_back({service, path.path()});
    }
    list.endArray();
    return result;
}

std::optional<qint64> AtspiFocusWorker::processIdOf(const QString &service)
{
    const auto reply = call({QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus")},
                            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixProcessID"),
                            {service}, QStringLiteral("u"));
    if (!reply)
        return std::nullopt;
    return qint64(reply->constFirst().toUInt());
}
