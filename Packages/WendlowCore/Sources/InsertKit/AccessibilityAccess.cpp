/*
 * Tells whether this process can type into other applications and read them: the X server must
 * offer the input extensions and the accessibility bus must be switched on. The extension probe
 * runs once and its result is kept, while the bus flag is asked over D-Bus each time. The
 * asynchronous check takes the answer of an installed reading if it has one, and otherwise runs
 * the full check on a small thread pool.
 */
#include "AccessibilityAccess.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <mutex>

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>

namespace {

constexpr int busTimeoutMs = 1000;  // the bus launcher answers at once; this only bounds a hang
const QString busService = QStringLiteral("org.a11y.Bus");
const QString busPath = QStringLiteral("/org/a11y/bus");
const QString statusInterface = QStringLiteral("org.a11y.Status");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

bool probeX11Input()
{
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    int opcode = 0, event = 0, error = 0;
    bool ok = XQueryExtension(display, "XInputExtension", &opcode, &event, &error);
    if (ok) {
        // The call takes the version wanted and overwrites it with the one the server supports, so
        // major is tested again afterwards.
        int major = 2, minor = 0;
        ok = XIQueryVersion(display, &major, &minor) == Success && major >= 2;
    }
    if (ok) {
        int major = 0, minor = 0;
        ok = XTestQueryExtension(display, &event, &error, &major, &minor);
    }
    XCloseDisplay(display);
    return ok;
}

} // namespace

bool AccessibilityAccess::hasX11Input()
{
    // A negative result is kept as well, for the life of the process.
    static const bool available = probeX11Input();
    return available;
}

bool AccessibilityAccess::isBusEnabled()
{
    QDBusMessage call = QDBusMessage::createMethodCall(busService, busPath, propertiesInterface,
                                                       QStringLiteral("Get"));
    call << statusInterface << QStringLiteral("IsEnabled");
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, busTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    // The property arrives wrapped in a D-Bus variant, so it is unwrapped before the conversion to
    // bool.
    return reply.arguments().constFirst().value<QDBusVariant>().variant().toBool();
}

bool AccessibilityAccess::setBusEnabled(bool enabled)
{
    QDBusMessage call = QDBusMessage::createMethodCall(busService, busPath, propertiesInterface,
                                                       QStringLiteral("Set"));
    call << statusInterface << QStringLiteral("IsEnabled")
         << QVariant::fromValue(QDBusVariant(enabled));
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, busTimeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage;
}

bool AccessibilityAccess::isTrusted()
{
    // Without the X11 extensions the bus is not asked, which also spares the wait for it.
    return hasX11Input() && isBusEnabled();
}

namespace {

std::mutex readingMutex;
// Callers hold readingMutex while they use the returned reference.
std::function<std::optional<bool>()> &kept()
{
    static std::function<std::optional<bool>()> reading;
    return reading;
}

QThreadPool *askers()
{
    // The pool is never deleted: its destructor would wait at exit for a check still held up by
    // the bus.
    static QThreadPool *const pool = [] {
        auto *made = new QThreadPool;
        made->setMaxThreadCount(2);
        made->setObjectName(QStringLiteral("com.pardu.wendlow.accessibility"));
        return made;
    }();
    return pool;
}

} // namespace

void AccessibilityAccess::setReading(std::function<std::optional<bool>()> reading)
{
    std::lock_guard lock(readingMutex);
    kept() = std::move(reading);
}

QFuture<bool> AccessibilityAccess::trusted()
{
    std::function<std::optional<bool>()> reading;
    {
        std::lock_guard lock(readingMutex);
        // Copied out so that the reading runs without the lock and cannot block setReading or
        // another caller.
        reading = kept();
    }
    if (reading) {
        if (const std::optional<bool> answer = reading())
            return QtFuture::makeReadyFuture(*answer);
    }
    return QtConcurrent::run(askers(), &AccessibilityAccess::isTrusted);
}
