/*
 * Has screen readers speak a message by giving a widget the Notification role and raising
 * accessibility events for it. A factory, installed once, recognises such widgets by a dynamic
 * property that announceWith() sets. For messages without a window, post() keeps one invisible
 * carrier and passes it to announceWith().
 */
#include "Surfaces/Announcement.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "Surfaces/FloatingPanel.h"

namespace Announcement {

namespace {

const char notificationProperty[] = "wendlowNotification";

class NotificationAccessible : public QAccessibleWidget
{
public:
    explicit NotificationAccessible(QWidget *widget)
        : QAccessibleWidget(widget, QAccessible::Notification)
    {
    }
};

QAccessibleInterface *factory(const QString &, QObject *object)
{
    if (object && object->isWidgetType() && object->property(notificationProperty).toBool())
        return new NotificationAccessible(static_cast<QWidget *>(object));
    // Null leaves the object to Qt's other accessibility factories.
    return nullptr;
}

void installFactory()
{
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace

void announceWith(QWidget *window, const QString &message)
{
    installFactory();
    if (!window->property(notificationProperty).toBool()) {
        window->setProperty(notificationProperty, true);
        // An interface made before the property was set would keep its old role, so it is dropped
        // and the next query goes through the factory.
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(QAccessible::queryAccessibleInterface(window)));
    }
    // The name is set before the events, so a reader that answers them finds the new message.
    window->setAccessibleName(message);
    QAccessibleEvent shown(window, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
    QAccessibleEvent alert(window, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}

void post(const QString &message)
{
    static QPointer<QWidget> carrier;
    if (!carrier) {
        carrier = new QWidget;
        FloatingPanel::configure(carrier, true);
        // The carrier has to be shown to be announced, so it is fully transparent and one pixel in
        // size.
        carrier->setWindowOpacity(0.0);
        carrier->setGeometry(0, 0, 1, 1);
    }
    carrier->show();
    announceWith(carrier, message);
    QTimer::singleShot(1500, carrier, [] {
        if (carrier)
            carrier->hide();
    });
}

} // namespace Announcement
