#include "HotkeyKit/EventTap.h"
#include "HotkeyKit/InputAccess.h"
#include "PrivateXServer.h"
#include "TestEnvironment.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

// Inside an application on the xcb platform, whose toolkit ends the process when its own X
// connection breaks: a listener losing its server stops, and the application lives on.
class TestEventTapBesideQt : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs the xcb platform (scripts/desktop-session)");
    }

    void aLostServerLeavesTheApplicationRunning()
    {
        PrivateXServer server;
        QVERIFY(server.start());
        EventTap tap([](const InputEvent &, double) {}, server.displayName());
        QVERIFY(tap.start());
        server.kill();
        QTRY_VERIFY_WITH_TIMEOUT(!tap.isRunning(), 20000);
        QVERIFY(QGuiApplication::primaryScreen());
        QVERIFY(InputAccess::isGranted());
        // Only while the killed server's display is held can no other server answer on it.
        if (!server.holdsDisplay())
            QSKIP("this system does not let the test hold the killed server's display");
        QVERIFY(!InputAccess::isGranted(server.displayName()));
    }
};

WENDLOW_TEST_MAIN_WITH(TestEventTapBesideQt, QGuiApplication)
#include "tst_EventTapBesideQt.moc"
