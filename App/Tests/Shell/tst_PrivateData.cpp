// The real program on folders made beforehand under umask 022, as `mkdir -p` for a model placed
// by hand makes them (mode 0755): after a dictation, the files that hold the words and the audio
// and the folders Wendlow keeps them in are for the user alone.
#include "DesktopTest.h"
#include "FileModes.h"
#include "NoiseSource.h"
#include "PrivateBus.h"
#include "TargetProgram.h"
#include "TestEnvironment.h"
#include "TestInputDevice.h"
#include "WendlowProgram.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTest>

#include <csignal>

namespace {

constexpr int longWait = 30000;

} // namespace

class TestPrivateData : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        if (!DesktopTest::available())
            QSKIP("needs scripts/desktop-session");
        QVERIFY(QFile::exists(WendlowProgram::binary()));
        QVERIFY(PrivateBus::setAccessibilityEnabled(true));
    }

    void dictationsLeaveNothingForOtherUsers()
    {
        const FileModes::Umask wide(022);
        NoiseSource noise;
        QVERIFY(noise.start());
        TargetProgram target(TargetProgram::Kind::qt, u"Private data"_qs);
        QVERIFY(target.start());
        TestInputDevice keys(qgetenv("DISPLAY"));
        QVERIFY(keys.isReady());

        WendlowProgram program;
        program.markSetUp();
        program.installTinySpeechModel();
        program.setDefault(QStringLiteral("microphone"), noise.name());
        const QString data = program.dataHome() + QStringLiteral("/com.pardu.wendlow");
        const QString state = program.home() + QStringLiteral("/.local/state/com.pardu.wendlow");
        const QStringList folders{data, data + QStringLiteral("/Recordings"), data + QStringLiteral("/Received Files"),
                                  state, state + QStringLiteral("/Crash Reports")};
        for (const QString &folder : folders)
            QVERIFY(QDir().mkpath(folder));
        QVERIFY(QDir().mkpath(data + QStringLiteral("/Models/Qwen3-4B-Instruct-2507-4bit")));
        QCOMPARE(FileModes::wrong(folders, QStringLiteral("755")), QStringList());

        QVERIFY(program.start({QStringLiteral("--autostart")}));
        QVERIFY(program.waitForLog(QStringLiteral("First window: none"), longWait));
        QVERIFY(program.waitForLog(QStringLiteral("Event tap started"), longWait));
        QVERIFY(target.set("line", QString()));
        QVERIFY(target.focus("line"));
        QVERIFY(DesktopTest::bringToFront(target));
        // The dictation of this time listens until a second and a half of noise has reached the
        // microphone, however slowly this machine runs.
        const auto listen = [&](qsizetype times) {
            keys.doubleTap(TestInputDevice::leftAlt);
            if (!QTest::qWaitFor([&] { return program.log().filter(QStringLiteral("Listening")).size() >= times; }, longWait))
                return false;
            const double heard = noise.secondsFed();
            return QTest::qWaitFor([&] { return noise.secondsFed() >= heard + 1.5; }, longWait);
        };
        // The words go into the store; a cancelled dictation keeps its recording.
        QVERIFY(listen(1));
        keys.doubleTap(TestInputDevice::leftAlt);
        QTRY_COMPARE_WITH_TIMEOUT(target.get("line").toLower(), u"hello"_qs, longWait);
        QVERIFY(program.waitForLog(QStringLiteral("characters: typed"), longWait));
        QVERIFY(listen(2));
        keys.tap(TestInputDevice::escape);
        const QDir recordingsFolder(data + QStringLiteral("/Recordings"));
        QTRY_COMPARE_WITH_TIMEOUT(recordingsFolder.entryList(QDir::Files).size(), 1, longWait);

        // While the program runs, with the store's side files open beside it.
        const QString store = data + QStringLiteral("/Wendlow.store");
        const QStringList files{store, store + QStringLiteral("-wal"), store + QStringLiteral("-shm"),
                                recordingsFolder.filePath(recordingsFolder.entryList(QDir::Files).first())};
        QCOMPARE(FileModes::wrong(files, QStringLiteral("600")), QStringList());
        QCOMPARE(FileModes::wrong(folders, QStringLiteral("700")), QStringList());
        QCOMPARE(program.stop(SIGTERM), std::optional<int>(0));
    }
};

WENDLOW_TEST_MAIN_WITH(TestPrivateData, QApplication)
#include "tst_PrivateData.moc"
