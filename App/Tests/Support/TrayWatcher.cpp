/*
 * Serves as the session bus's tray watcher from a thread with its own event loop. begin starts the
 * thread and polls until run has stored whether the name was claimed. After that, calls from tray
 * items reach TrayWatcherObject, which adds their names to the list that items copies out. The
 * mutex guards the list and both flags, since two threads use them.
 */
#include "TrayWatcher.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDeadlineTimer>

namespace {

const QString connectionName = QStringLiteral("wendlow-test-tray-watcher");

} // namespace

// The object on the bus; it lives on the watcher's thread.
class TrayWatcherObject : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ registeredItems)
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isHostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)

public:
    explicit TrayWatcherObject(TrayWatcher *owner) : m_owner(owner) {}

    QStringList registeredItems() const { return m_owner->items(); }
    bool isHostRegistered() const { return true; }
    int protocolVersion() const { return 0; }

public Q_SLOTS:
    Q_SCRIPTABLE void RegisterStatusNotifierItem(const QString &service, const QDBusMessage &message)
    {
        // An item names its bus name, or only a path on the caller's connection.
        const QString name = service.startsWith(QLatin1Char('/')) ? message.service() : service;
        // The name is stored before the signal goes out, so a listener that then reads the
        // property finds it there.
        m_owner->registered(name);
        Q_EMIT StatusNotifierItemRegistered(name);
    }
    Q_SCRIPTABLE void RegisterStatusNotifierHost(const QString &) {}

Q_SIGNALS:
    Q_SCRIPTABLE void StatusNotifierItemRegistered(const QString &service);
    Q_SCRIPTABLE void StatusNotifierItemUnregistered(const QString &service);
    Q_SCRIPTABLE void StatusNotifierHostRegistered();

private:
    TrayWatcher *m_owner;
};

TrayWatcher::TrayWatcher() = default;

TrayWatcher::~TrayWatcher()
{
    // run and its bus object use this object's members, so the thread must have ended before they
    // are destroyed.
    quit();
    wait();
}

bool TrayWatcher::begin()
{
    start();
    QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        {
            // The lock is held only for the look, not for the sleep, so that run can take it to
            // store its result. A failed claim also sets m_ready and returns false without waiting
            // out the deadline.
            QMutexLocker lock(&m_mutex);
            if (m_ready)
                return m_claimed;
        }
        QThread::msleep(10);
    }
    return false;
}

QStringList TrayWatcher::items() const
{
    QMutexLocker lock(&m_mutex);
    return m_items;
}

void TrayWatcher::registered(const QString &service)
{
    QMutexLocker lock(&m_mutex);
    m_items << service;
}

void TrayWatcher::run()
{
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName);
    TrayWatcherObject watcher(this);
    // The object is registered before the name, so a client that sees the name appear can call it
    // at once. The first failure skips the rest.
    const bool claimed = bus.isConnected()
        && bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), &watcher,
                              QDBusConnection::ExportScriptableSlots | QDBusConnection::ExportScriptableSignals
                                  | QDBusConnection::ExportAllProperties)
        && bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"));
    {
        // Both flags change under one lock, so begin cannot see m_ready without the matching
        // result.
        QMutexLocker lock(&m_mutex);
        m_claimed = claimed;
        m_ready = true;
    }
    exec();
    bus.unregisterService(QStringLiteral("org.kde.StatusNotifierWatcher"));
    bus.unregisterObject(QStringLiteral("/StatusNotifierWatcher"));
    QDBusConnection::disconnectFromBus(connectionName);
}

#include "TrayWatcher.moc"
