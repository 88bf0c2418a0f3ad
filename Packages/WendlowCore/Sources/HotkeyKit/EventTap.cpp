/*
 * Reads raw key and button events from an X connection of its own and passes the translated ones
 * to one handler. start() opens the connection, selects the events, notes the devices to ignore
 * and the keys already down, and then lets a socket notifier call readEvents(). That loop drains
 * the queue and sends each event through handleRawEvent(). The connection pointer doubles as the
 * running state, so stop() and a lost connection both end by resetting it.
 */
#include "EventTap.h"

#include "Utils/Clock.h"
#include "Utils/Log.h"
#include "X11Connection.h"

#include <QPointer>
#include <QSocketNotifier>
#include <QStringList>

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

EventTap::EventTap(Handler handler, const QByteArray &displayName, QObject *parent)
    : QObject(parent)
    , m_handler(std::move(handler))
    , m_displayName(displayName)
{
}

EventTap::~EventTap()
{
    stop();
}

const QStringList &EventTap::ignoredDeviceNames()
{
    static const QStringList names = {QStringLiteral("Virtual core XTEST keyboard"),
                                      QStringLiteral("Virtual core XTEST pointer")};
    return names;
}

bool EventTap::start()
{
    if (isRunning())
        return true;
    auto connection = std::make_unique<X11Connection>(m_displayName);
    if (!connection->isOpen())
        return false;
    // The helpers below work through m_connection, so it is set before they run. isRunning() is
    // true from here on, and each failure below must reset the pointer.
    m_connection = std::move(connection);
    if (!selectRawEvents()) {
        m_connection.reset();
        return false;
    }
    findIgnoredDevices();
    seedHeldKeys();
    // The two steps above return nothing, so a connection that broke during them is noticed here.
    if (m_connection->hasFailed()) {
        m_connection.reset();
        return false;
    }
    m_notifier = std::make_unique<QSocketNotifier>(m_connection->fileDescriptor(), QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &EventTap::readEvents);
    // Replies read while starting may have queued events already.
    QPointer<EventTap> self(this);
    readEvents();
    // The handler may have deleted this object during the read, so self is tested before the
    // member call.
    return self && isRunning();
}

void EventTap::stop()
{
    if (!isRunning())
        return;
    // The notifier watches the connection's file descriptor, so it goes before the connection
    // does.
    m_notifier.reset();
    m_connection.reset();
    m_ignoredDevices.clear();
    m_translation.clear();
}

bool EventTap::selectRawEvents()
{
    const auto opcode = m_connection->xinputOpcode();
    if (!opcode)
        return false;
    m_xinputOpcode = *opcode;

    Display *display = m_connection->display();
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_RawKeyPress);
    XISetMask(bits, XI_RawKeyRelease);
    XISetMask(bits, XI_RawButtonPress);
    XISetMask(bits, XI_RawButtonRelease);
    XIEventMask mask{XIAllMasterDevices, int(sizeof bits), bits};
    XISelectEvents(display, DefaultRootWindow(display), &mask, 1);
    // The round trip makes the server handle the selection, so an error has arrived by the time
    // hasFailed() is read.
    XSync(display, False);
    return !m_connection->hasFailed();
}

void EventTap::findIgnoredDevices()
{
    Display *display = m_connection->display();
    int count = 0;
    // XTEST devices are slaves of a master pair, so a list of master devices would not name them.
    // The list is read once per start.
    XIDeviceInfo *devices = XIQueryDevice(display, XIAllDevices, &count);
    for (int i = 0; devices && i < count; ++i) {
        if (ignoredDeviceNames().contains(QString::fromUtf8(devices[i].name)))
            m_ignoredDevices.insert(devices[i].deviceid);
    }
    if (devices)
        XIFreeDeviceInfo(devices);
}

void EventTap::seedHeldKeys()
{
    // The key map answers for the keyboard paired with the connection's client pointer, so it
    // is asked once per master device pair; this connection's client pointer is ours to move.
    Display *display = m_connection->display();
    QList<int> pointers;
    int corePointer = -1;
    int count = 0;
    XIDeviceInfo *devices = XIQueryDevice(display, XIAllMasterDevices, &count);
    for (int i = 0; devices && i < count; ++i) {
        if (devices[i].use != XIMasterPointer)
            continue;
        pointers.append(devices[i].deviceid);
        if (qstrcmp(devices[i].name, "Virtual core pointer") == 0)
            corePointer = devices[i].deviceid;
    }
    if (devices)
        XIFreeDeviceInfo(devices);

    // Gathers the keys of all pairs: a key down on one keyboard counts as held.
    QSet<quint32> down;
    for (int pointer : pointers) {
        XISetClientPointer(display, None, pointer);
        char keys[32] = {};
        XQueryKeymap(display, keys);
        for (quint32 keycode = 0; keycode < 256; ++keycode) {
            // One bit per key code: code 38 is bit 6 of byte 4.
            if (keys[keycode / 8] & (1 << (keycode % 8)))
                down.insert(keycode);
        }
    }
    if (corePointer >= 0)
        XISetClientPointer(display, None, corePointer);
    m_translation.seed(QList<quint32>(down.begin(), down.end()));
}

void EventTap::readEvents()
{
    // The handler may stop or even delete this listener; stop reading then.
    QPointer<EventTap> self(this);
    while (self && isRunning()) {
        Display *display = m_connection->display();
        // XPending() does not block, and XNextEvent() is reached only with an event queued, so the
        // main thread never waits here. XPending() may itself find the connection broken, hence
        // the second look at hasFailed().
        if (m_connection->hasFailed() || XPending(display) == 0) {
            if (m_connection->hasFailed())
                connectionLost();
            return;
        }
        XEvent event;
        XNextEvent(display, &event);
        XGenericEventCookie *cookie = &event.xcookie;
        // Other extensions send GenericEvent too; the opcode tells the XInput ones apart.
        if (cookie->type != GenericEvent || cookie->extension != m_xinputOpcode)
            continue;
        if (!XGetEventData(display, cookie))
            continue;
        const auto *raw = static_cast<const XIRawEvent *>(cookie->data);
        const int type = raw->evtype;
        const quint32 detail = quint32(raw->detail);
        const int source = raw->sourceid;
        // The fields are copied and the cookie freed before the handler can run, since the handler
        // may close this connection.
        XFreeEventData(display, cookie);
        handleRawEvent(type, detail, source);
    }
}

void EventTap::handleRawEvent(int type, quint32 detail, int sourceDevice)
{
    // Leaving before the translation keeps synthetic keys out of the set of held keys as well.
    if (m_ignoredDevices.contains(sourceDevice))
        return;
    std::optional<InputEvent> input;
    switch (type) {
    case XI_RawKeyPress:
        input = m_translation.keyPressed(detail);
        break;
    case XI_RawKeyRelease:
        input = m_translation.keyReleased(detail);
        break;
    case XI_RawButtonPress:
        input = EventTranslation::buttonPressed(detail);
        break;
    case XI_RawButtonRelease:
        input = EventTranslation::buttonReleased(detail);
        break;
    default:
        break;
    }
    // The call comes last because the handler may delete this object. The time is in seconds:
    // 12345 ms is passed as 12.345.
    if (input && m_handler)
        m_handler(*input, double(Clock::monotonicMs()) / 1000.0);
}

void EventTap::connectionLost()
{
    qCWarning(logHotkey) << "Event tap lost its X connection";
    stop();
}
