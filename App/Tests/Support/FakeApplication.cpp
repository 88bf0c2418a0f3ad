/*
 * Exports its slots at a fixed object path and bus name while it lives, so that D-Bus calls to
 * that name land in Open() and the test can read them back.
 */
#include "FakeApplication.h"

#include <QDBusConnectionInterface>

namespace {

const QString serviceName = QStringLiteral("com.pardu.wendlow");
const QString objectPath = QStringLiteral("/com/pardu/wendlow");

} // namespace

FakeApplication::FakeApplication(QDBusConnection bus, QObject *parent)
    : QObject(parent), m_bus(bus)
{
    // The object goes first, so that whoever sees the name finds the object behind it. If that
    // fails, the name is not claimed.
    m_owner = m_bus.registerObject(objectPath, this, QDBusConnection::ExportAllSlots)
              && m_bus.registerService(serviceName);
}

FakeApplication::~FakeApplication()
{
    m_bus.unregisterService(serviceName);
    m_bus.unregisterObject(objectPath);
}

void FakeApplication::Activate(const QVariantMap &)
{
}

void FakeApplication::Open(const QStringList &uris, const QVariantMap &)
{
    opened << uris;
    // sendErrorReply also suppresses the normal reply that would follow the slot.
    if (!errorName.isEmpty())
        sendErrorReply(errorName, QStringLiteral("The test refused the files"));
}

void FakeApplication::ActivateAction(const QString &, const QVariantList &, const QVariantMap &)
{
}
