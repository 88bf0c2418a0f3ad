/*
 * Finds a tray menu's entry by its label and clicks it, in a chain of D-Bus calls where each
 * result feeds the next. The menu's path addresses the later calls, and the id that find reads
 * from the layout goes into the event. Calls up to the layout block for their reply, and a failure
 * there ends the chain before anything is clicked.
 */
#include "TrayMenu.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QVariantMap>

#include <optional>

namespace TrayMenu {
namespace {

constexpr int callTimeoutMs = 10000;

QDBusMessage call(const QDBusMessage &message)
{
    return QDBusConnection::sessionBus().call(message, QDBus::Block, callTimeoutMs);
}

// The id of the first entry, depth first, whose label is this one.
std::optional<int> find(const QDBusArgument &argument, const QString &label)
{
    int id = 0;
    QVariantMap properties;
    // The argument is a stream read from front to back, so id, properties and children must be
    // taken in this order.
    argument.beginStructure();
    argument >> id >> properties;
    std::optional<int> found;
    // The comparison is exact, so an underscore that marks a shortcut in the exported label
    // counts.
    if (properties.value(QStringLiteral("label")).toString() == label)
        found = id;
    argument.beginArray();
    while (!argument.atEnd()) {
        QDBusVariant child;
        argument >> child;
        // After a match the other children are still read, to reach the end of the array, but not
        // searched.
        if (!found)
            found = find(child.variant().value<QDBusArgument>(), label);
    }
    argument.endArray();
    argument.endStructure();
    return found;
}

} // namespace

bool click(const QString &service, const QString &label)
{
    const QString menu = QStringLiteral("com.canonical.dbusmenu");
    QDBusMessage property = QDBusMessage::createMethodCall(service, QStringLiteral("/StatusNotifierItem"),
                                                           QStringLiteral("org.freedesktop.DBus.Properties"),
                                                           QStringLiteral("Get"));
    property << QStringLiteral("org.kde.StatusNotifierItem") << QStringLiteral("Menu");
    const QDBusMessage menuPath = call(property);
    if (menuPath.type() != QDBusMessage::ReplyMessage || menuPath.arguments().isEmpty())
        return false;
    const QString path = menuPath.arguments().at(0).value<QDBusVariant>().variant().value<QDBusObjectPath>().path();

    QDBusMessage aboutToShow = QDBusMessage::createMethodCall(service, path, menu, QStringLiteral("AboutToShow"));
    aboutToShow << 0;
    if (call(aboutToShow).type() != QDBusMessage::ReplyMessage)
        return false;
    QDBusMessage getLayout = QDBusMessage::createMethodCall(service, path, menu, QStringLiteral("GetLayout"));
    // Parent 0 is the root, depth -1 asks for all levels and the empty list for all properties.
    getLayout << 0 << -1 << QStringList();
    const QDBusMessage layout = call(getLayout);
    // The reply holds a revision number first and the tree second.
    if (layout.type() != QDBusMessage::ReplyMessage || layout.arguments().size() < 2)
        return false;
    const std::optional<int> id = find(layout.arguments().at(1).value<QDBusArgument>(), label);
    if (!id)
        return false;
    QDBusMessage event = QDBusMessage::createMethodCall(service, path, menu, QStringLiteral("Event"));
    event << *id << QStringLiteral("clicked") << QVariant::fromValue(QDBusVariant(0)) << uint(0);
    // No answer is awaited: a click may end the program.
    return QDBusConnection::sessionBus().send(event);
}

} // namespace TrayMenu
