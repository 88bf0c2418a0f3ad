#pragma once

#include <QMutex>
#include <QString>
#include <QStringList>
#include <QThread>

// A status-notifier watcher of the test's own (org.kde.StatusNotifierWatcher with a host), so
// that Qt's tray icon exports itself over D-Bus as on a desktop with a tray. It answers on a
// thread and a bus connection of its own, since Qt asks it synchronously. Start it before the
// process first asks whether a tray is available: Qt keeps the first answer.
class TrayWatcher : public QThread
{
    Q_OBJECT

public:
    TrayWatcher();
    ~TrayWatcher() override;

    // Claims the watcher's name on the session bus; false when it could not.
    bool begin();
    // The bus names that registered an item, in order.
    QStringList items() const;

protected:
    void run() override;

private:
    friend class TrayWatcherObject;
    void registered(const QString &service);

    mutable QMutex m_mutex;
    QStringList m_items;
    bool m_claimed = false;
    bool m_ready = false;
};
