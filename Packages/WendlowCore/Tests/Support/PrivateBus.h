#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A D-Bus session bus of one test process, with its own accessibility bus, so that the
// programs a test starts (and the test itself) never meet those of another test. Made before
// the application object: it points DBUS_SESSION_BUS_ADDRESS of this process at itself.
class PrivateBus
{
public:
    PrivateBus();
    ~PrivateBus();

    bool isReady() const { return !m_address.isEmpty(); }
    QByteArray address() const { return m_address; }

    // org.a11y.Status IsEnabled on this bus, set through dbus-send (a separate client).
    static bool setAccessibilityEnabled(bool enabled);

private:
    QTemporaryDir m_dir;
    QByteArray m_address;
    qint64 m_daemon = 0;
    QProcess m_accessibility;
};

// QTEST_MAIN with an isolated environment and a private session bus.
#define WENDLOW_TEST_MAIN_WITH_PRIVATE_BUS(TestObject, AppClass)                                    \
    int main(int argc, char **argv)                                                                 \
    {                                                                                               \
        TestEnvironment environment;                                                                \
        PrivateBus bus;                                                                             \
        if (!bus.isReady())                                                                         \
            qFatal("no private session bus");                                                       \
        AppClass app(argc, argv);                                                                   \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                    \
        TestObject test;                                                                            \
        QTEST_SET_MAIN_SOURCE_PATH                                                                  \
        return QTest::qExec(&test, argc, argv);                                                     \
    }
