/*
 * Gives a forced value first, else the desktop's answer, which is fetched on first need and kept
 * until the program ends.
 */
#include "Surfaces/ReduceMotion.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>

#include <optional>

namespace ReduceMotion {

namespace {

std::optional<bool> &forced()
{
    static std::optional<bool> value;
    return value;
}

bool readFromPortal()
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.portal.Desktop"), QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("Read"));
    call << QStringLiteral("org.gnome.desktop.interface") << QStringLiteral("enable-animations");
    // Blocks the caller for up to 200 ms. An error, a timeout or an empty reply counts as motion
    // allowed.
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 200);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    QVariant value = reply.arguments().first();
    // The portal's Read can wrap the value in more than one variant, so it is unwrapped until a
    // plain value is left.
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value.typeId() == QMetaType::Bool && !value.toBool();
}

} // namespace

bool isOn()
{
    if (forced())
        return *forced();
    // Reached only when nothing is forced, so a test that forces a value first never waits for the
    // bus.
    static const bool fromDesktop = readFromPortal();
    return fromDesktop;
}

void setForTesting(bool on)
{
    forced() = on;
}

} // namespace ReduceMotion
