#include "AtspiBusAddress.h"

#include <QDBusConnection>
#include <QDBusMessage>

#include <xcb/xcb.h>
#include <xcb/xproto.h>

#include <cstdlib>
#include <memory>

namespace {

// The display whose root window holds the address: AT_SPI_DISPLAY, else DISPLAY without its
// screen number (the property is set on the first screen's root).
QByteArray displayName()
{
    const QByteArray chosen = qgetenv("AT_SPI_DISPLAY");
    if (!chosen.isEmpty())
        return chosen;
    QByteArray display = qgetenv("DISPLAY");
    const qsizetype colon = display.lastIndexOf(':');
    const qsizetype dot = display.lastIndexOf('.');
    if (colon >= 0 && dot > colon)
        display.truncate(dot);
    return display;
}

QString fromRootWindow()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY"))
        return {};
    const QByteArray name = displayName();
    if (name.isEmpty())
        return {};
    // xcb rather than Xlib: this runs beside the main thread's own X connection.
    const std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t *)> connection(
        xcb_connect(name.constData(), nullptr), xcb_disconnect);
    if (xcb_connection_has_error(connection.get()))
        return {};
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection.get())).data;
    if (!screen)
        return {};
    const QByteArray atomName("AT_SPI_BUS");
    const std::unique_ptr<xcb_intern_atom_reply_t, void (*)(void *)> atom(
        xcb_intern_atom_reply(connection.get(),
                              xcb_intern_atom(connection.get(), 1, uint16_t(atomName.size()), atomName.constData()),
                              nullptr),
        std::free);
    if (!atom || atom->atom == XCB_ATOM_NONE)
        return {};
    constexpr uint32_t maximumLength = 8192;  // in 32-bit units, as the bridges read it
    const std::unique_ptr<xcb_get_property_reply_t, void (*)(void *)> property(
        xcb_get_property_reply(connection.get(),
                               xcb_get_property(connection.get(), 0, screen->root, atom->atom,
                                                XCB_ATOM_STRING, 0, maximumLength),
                               nullptr),
        std::free);
    if (!property || property->type != XCB_ATOM_STRING || property->format != 8)
        return {};
    const auto *value = static_cast<const char *>(xcb_get_property_value(property.get()));
    const int length = xcb_get_property_value_length(property.get());
    // The property may end in a NUL: the address is the text before it.
    return QString::fromUtf8(QByteArray(value, length).split('\0').constFirst());
}

QString fromSessionBus()
{
    const QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"), QStringLiteral("org.a11y.Bus"),
        QStringLiteral("GetAddress"));
    // The default timeout: the session bus may have to start the bus launcher first.
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.signature() != QLatin1String("s"))
        return {};
    return reply.arguments().constFirst().toString();
}

} // namespace

QString AtspiBusAddress::find()
{
    QString address = qEnvironmentVariable("AT_SPI_BUS_ADDRESS");
    if (address.isEmpty())
        address = fromRootWindow();
    if (address.isEmpty())
        address = fromSessionBus();
    return address;
}
