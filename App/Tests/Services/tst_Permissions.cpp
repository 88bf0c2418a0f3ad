// The permissions record: readings come from a probe on a worker, so a probe that hangs never
// stalls the main thread; only changes are published and logged; on a real accessibility bus
// IsEnabled off means accessibility off while X11 input, which the hotkey needs, stays, and a
// request after the first opens the desktop's settings program where there is one.
#include "PrivateBus.h"

#include "DesktopTest.h"
#include "FakeSettingsProgram.h"
#include "InsertKit/AccessibilityAccess.h"
#include "Services/DesktopSettings.h"
#include "Services/Permissions.h"
#include "Store/Defaults.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QMutex>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <optional>

namespace {

QStringList permissionLines;
QtMessageHandler previousHandler = nullptr;

void collect(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (context.category && QByteArray(context.category) == "com.pardu.wendlow.permissions")
        permissionLines << message;
    previousHandler(type, context, message);
}

using Reading = Permissions::Reading;
using Microphone = Permissions::Microphone;

} // namespace

class TestPermissions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("com.pardu.wendlow.permissions.info=true"));
        previousHandler = qInstallMessageHandler(collect);
    }

    void cleanupTestCase()
    {
        qInstallMessageHandler(previousHandler);
    }

    void aHungProbeNeverStallsTheMainThread()
    {
        std::atomic_int probes{0};
        std::atomic_bool release{false};
        Permissions permissions([&] {
            ++probes;
            while (!release)
                QThread::msleep(10);
            return Reading{Microphone::granted, true, true};
        });
        int ticks = 0;
        QTimer timer;
        timer.setInterval(20);
        connect(&timer, &QTimer::timeout, this, [&] {
            ++ticks;
            permissions.refresh();  // as the once-a-second tick would, only faster
        });
        timer.start();
        QTRY_VERIFY(ticks >= 25);
        // One probe waits; the refreshes asked meanwhile became one more, not a pile.
        QCOMPARE(probes.load(), 1);
        QVERIFY(!permissions.hasReading());
        timer.stop();
        release = true;
        QTRY_VERIFY(permissions.hasReading());
        QTRY_COMPARE(probes.load(), 2);
        QCOMPARE(permissions.microphone(), Microphone::granted);
    }

    void onlyChangesArePublishedAndLogged()
    {
        QMutex mutex;
        Reading answer{Microphone::granted, false, true};
        Permissions permissions([&] {
            QMutexLocker lock(&mutex);
            return answer;
        });
        QSignalSpy changed(&permissions, &Permissions::changed);
        permissionLines.clear();
        permissions.refresh();
        QTRY_VERIFY(permissions.hasReading());
        permissions.refresh();
        QTest::qWait(200);
        permissions.refresh();
        QTest::qWait(200);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(permissionLines, QStringList{u"Microphone granted, Accessibility off"_qs});

        {
            QMutexLocker lock(&mutex);
            answer.accessibility = true;
        }
        permissions.refresh();
        QTRY_COMPARE(changed.size(), 2);
        QCOMPARE(permissionLines.last(), u"Microphone granted, Accessibility granted"_qs);
        QVERIFY(permissions.accessibility());
    }

    // Asked again after the consent, where the desktop has a settings program, the request opens
    // it at its accessibility page and leaves the bus alone; with none, it switches the bus on
    // again as the first request did.
    void theRealAccessibilityBus_data()
    {
        QTest::addColumn<QString>("settingsProgram");
        QTest::newRow("no settings program: the bus on again") << QString();
        QTest::newRow("a settings program: its accessibility page") << u"gnome-control-center"_qs;
    }

    void theRealAccessibilityBus()
    {
        QFETCH(QString, settingsProgram);
        if (!DesktopTest::available())
            QSKIP("needs scripts/desktop-session");
        std::optional<FakeSettingsProgram> settings;
        if (!settingsProgram.isEmpty()) {
            settings.emplace(settingsProgram);
            QVERIFY(settings->isReady());
        } else if (DesktopSettings::command(DesktopSettings::Page::accessibility)) {
            QSKIP("a desktop settings program is installed: the request would open it");
        }
        QVERIFY(PrivateBus::setAccessibilityEnabled(false));
        Permissions permissions;
        permissions.refresh();
        QTRY_VERIFY_WITH_TIMEOUT(permissions.hasReading(), 10000);
        QCOMPARE(permissions.accessibility(), false);
        QCOMPARE(permissions.x11Input(), true);
        QCOMPARE(permissions.microphone(), Microphone::granted);

        // The first request is the consent: it switches the bus on, and the reading follows.
        Defaults::shared().remove(Permissions::promptShownKey);
        permissions.requestAccessibility();
        QVERIFY(Defaults::shared().boolValue(Permissions::promptShownKey).value_or(false));
        QTRY_VERIFY_WITH_TIMEOUT(permissions.accessibility(), 10000);

        QVERIFY(PrivateBus::setAccessibilityEnabled(false));
        permissions.refresh();
        QTRY_VERIFY_WITH_TIMEOUT(!permissions.accessibility(), 10000);
        permissions.requestAccessibility();
        if (settings) {
            QTRY_VERIFY(settings->lastStart());
            QCOMPARE(*settings->lastStart(), (QStringList{settingsProgram, u"universal-access"_qs}));
            QVERIFY(!AccessibilityAccess::isBusEnabled());
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(permissions.accessibility(), 10000);
    }
};

WENDLOW_TEST_MAIN_WITH_PRIVATE_BUS(TestPermissions, QApplication)
#include "tst_Permissions.moc"
