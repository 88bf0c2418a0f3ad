#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// The test's side of org.freedesktop.Application under Wendlow's bus name: it records every
// Open and answers it, or fails it with a D-Bus error when `errorName` is set.
class FakeApplication : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

public:
    // Claims "com.pardu.wendlow" on the connection; isOwner() says whether that worked.
    explicit FakeApplication(QDBusConnection bus, QObject *parent = nullptr);
    ~FakeApplication() override;

    bool isOwner() const { return m_owner; }

    QString errorName;
    // The URIs of each Open, in the order the calls came.
    QList<QStringList> opened;

public Q_SLOTS:
    void Activate(const QVariantMap &platformData);
    void Open(const QStringList &uris, const QVariantMap &platformData);
    void ActivateAction(const QString &name, const QVariantList &parameter, const QVariantMap &platformData);

private:
    QDBusConnection m_bus;
    bool m_owner = false;
};
