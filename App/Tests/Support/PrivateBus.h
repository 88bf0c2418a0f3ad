#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QString>

// A D-Bus session bus of the test's own: a dbus-daemon started for it and stopped with it, so
// that a name claimed there is seen by no other test and no other program.
class PrivateBus
{
public:
    PrivateBus();
    ~PrivateBus();

    bool isRunning() const { return !m_address.isEmpty(); }
    // What DBUS_SESSION_BUS_ADDRESS of a program on this bus holds.
    QString address() const { return m_address; }
    // A connection of this process to the bus under the name, made on the first call.
    QDBusConnection connection(const QString &name);

private:
    QProcess m_daemon;
    QString m_address;
    QStringList m_connections;
};
