// The real program quitting with a dictation in progress, and being killed right after it typed:
// "Quit Wendlow" from the tray menu or SIGTERM (what a log-out sends) while listening and right
// after the stop keep the dictation (its audio as an interrupted record, or the typed text when
// it got that far); a quitting program starts no dictation; a kill right after the text arrived
// finds its record stored; and while history is kept in memory only, a failed dictation's audio
// lives only as long as the run, so the next launch with a working store finds nothing of it.
#include "DesktopTest.h"
#include "FakePlayer.h"
#include "NoiseSource.h"
#include "PrivateBus.h"
#include "Session/DictationNotices.h"
#include "Session/DictationSession.h"
#include "Store/AudioFiles.h"
#include "Store/Dictation.h"
#include "Store/ModelContainer.h"
#include "Store/ModelContext.h"
#include "Store/WendlowStore.h"
#include "TargetProgram.h"
#include "TestEnvironment.h"
#include "TestInputDevice.h"
#include "TrayMenu.h"
#include "TrayWatcher.h"
#include "WendlowProgram.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSettings>
#include <QTest>

#include <csignal>
#include <memory>

namespace {

constexpr int longWait = 30000;
const QString firstWindowLine = QStringLiteral("First window: ");

QString dataFolder(WendlowProgram &program)
{
    return program.dataHome() + QStringLiteral("/com.pardu.wendlow");
}

QList<Dictation *> storedRecords(ModelContainer &store)
{
    return store.mainContext().fetch<Dictation>().value_or(QList<Dictation *>{});
}

// The notice shown last, as the program keeps it.
QString lastNotice(WendlowProgram &program)
{
    QSettings settings(program.configHome() + QStringLiteral("/com.pardu.wendlow/Wendlow.conf"), QSettings::IniFormat);
    return settings.value(QStringLiteral("WendlowLastNotice")).toString();
}

// Every recording file below a folder, however deep.
QStringList recordingsIn(const QString &folder)
{
    QStringList found;
    QDirIterator files(folder, {QStringLiteral("*.wav")}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext())
        found << files.next();
    return found;
}

QString log(WendlowProgram &program)
{
    return program.log().join(QLatin1Char('\n'));
}

// Whether a log line from the `from`th on holds the text.
bool loggedSince(WendlowProgram &program, qsizetype from, const QString &text)
{
    const QStringList lines = program.log();
    for (qsizetype i = from; i < lines.size(); ++i)
        if (lines.at(i).contains(text))
            return true;
    return false;
}

} // namespace

class TestQuitKeepsDictations : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestInputDevice> m_keys;
    TrayWatcher m_watcher;
    bool m_watching = false;

    // A program set up to dictate from the noise microphone into the target's line.
    bool launch(WendlowProgram &program, NoiseSource &noise, TargetProgram &target,
                const QString &tiny = QStringLiteral("predictable"))
    {
        program.markSetUp();
        program.installTinySpeechModel(tiny);
        program.setDefault(QStringLiteral("microphone"), noise.name());
        return program.start({QStringLiteral("--autostart")}) && program.waitForLog(firstWindowLine, longWait)
               && program.waitForLog(QStringLiteral("Event tap started"), longWait) && target.set("line", QString())
               && target.focus("line") && DesktopTest::bringToFront(target);
    }

    // Starts a dictation and lets the microphone hear a second and a half of noise.
    bool listen(WendlowProgram &program, NoiseSource &noise)
    {
        m_keys->doubleTap(TestInputDevice::leftAlt);
        if (!program.waitForLog(QStringLiteral("Listening"), longWait))
            return false;
        const double heard = noise.secondsFed();
        return QTest::qWaitFor([&] { return noise.secondsFed() >= heard + 1.5; }, longWait);
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (!DesktopTest::available())
            QSKIP("needs scripts/desktop-session");
        QVERIFY(QFile::exists(WendlowProgram::binary()));
        QVERIFY(PrivateBus::setAccessibilityEnabled(true));
        // Before any program asks whether there is a tray.
        m_watching = m_watcher.begin();
        m_keys = std::make_unique<TestInputDevice>(qgetenv("DISPLAY"));
        QVERIFY(m_keys->isReady());
    }

    void quitKeepsTheDictation_data()
    {
        QTest::addColumn<QString>("quit");
        QTest::addColumn<bool>("stopped");
        QTest::newRow("Quit Wendlow in the tray menu while listening") << "menu" << false;
        QTest::newRow("SIGTERM while listening") << "signal" << false;
        QTest::newRow("Quit Wendlow in the tray menu right after the stop") << "menu" << true;
        QTest::newRow("SIGTERM right after the stop") << "signal" << true;
    }

    void quitKeepsTheDictation()
    {
        QFETCH(QString, quit);
        QFETCH(bool, stopped);
        if (quit == QLatin1String("menu") && !m_watching)
            QSKIP("the session bus refused the test's status-notifier watcher");
        NoiseSource noise;
        QVERIFY(noise.start());
        TargetProgram target(TargetProgram::Kind::qt, u"Quit target"_qs);
        QVERIFY(target.start());
        WendlowProgram program;
        const qsizetype itemsBefore = m_watcher.items().size();
        QVERIFY(launch(program, noise, target));

        QVERIFY(listen(program, noise));
        if (stopped) {
            m_keys->doubleTap(TestInputDevice::leftAlt);
            QVERIFY(program.waitForLog(QStringLiteral("Transcribing"), longWait));
        }
        if (quit == QLatin1String("menu")) {
            QTRY_VERIFY_WITH_TIMEOUT(m_watcher.items().size() > itemsBefore, longWait);
            QVERIFY(TrayMenu::click(m_watcher.items().constLast(), u"Quit Wendlow"_qs));
            QCOMPARE(program.waitForExit(longWait), std::optional<int>(0));
        } else {
            QCOMPARE(program.stop(SIGTERM, longWait), std::optional<int>(0));
        }

        auto store = WendlowStore::container(dataFolder(program));
        const QList<Dictation *> records = storedRecords(*store);
        QVERIFY2(records.size() == 1, qPrintable(log(program)));
        const Dictation *record = records.first();
        if (record->status() == DictationStatus::typed) {
            // Right after the stop the text may have been typed before the quit came; a quit
            // that came once the text was ready and before it was placed keeps it in History
            // and types nothing.
            QVERIFY(stopped);
            QCOMPARE(record->text().toLower(), u"hello"_qs);
            const bool keptUntyped = log(program).contains(u"the dictation's text is kept in History, not typed"_qs);
            QVERIFY2(target.get("line").toLower() == (keptUntyped ? QString() : u"hello"_qs), qPrintable(log(program)));
            return;
        }
        // Kept for a retry, and nothing typed after the quit.
        QCOMPARE(record->status(), DictationStatus::interrupted);
        QVERIFY(record->duration() >= 1.5);
        QVERIFY(QFile::exists(AudioFiles::url(record->audioFileName().value_or(QString()), dataFolder(program))));
        QCOMPARE(target.get("line"), QString());
    }

    // A hotkey during the quit's wait (here for a media player that does not answer the resume)
    // starts no dictation that the exit would drop.
    void aQuittingProgramStartsNothing()
    {
        FakePlayer::Options options;
        options.name = QStringLiteral("vlc");
        options.desktopEntry = QStringLiteral("vlc");
        options.binary = QStringLiteral("vlc");
        FakePlayer player(options);
        QVERIFY(player.isReady());
        QTRY_VERIFY_WITH_TIMEOUT(player.isSounding(), longWait);
        NoiseSource noise;
        QVERIFY(noise.start());
        TargetProgram target(TargetProgram::Kind::qt, u"Quitting target"_qs);
        QVERIFY(target.start());
        WendlowProgram program;
        QVERIFY(launch(program, noise, target));
        QVERIFY(listen(program, noise));
        QTRY_COMPARE_WITH_TIMEOUT(player.status(), u"Paused"_qs, longWait);
        player.hang();

        ::kill(pid_t(program.pid()), SIGTERM);
        QVERIFY(program.waitForLog(QStringLiteral("Quitting"), longWait));
        const qsizetype quitAt = program.log().size();
        m_keys->doubleTap(TestInputDevice::leftAlt);
        // The tap is heard while the quit waits for the player, and starts nothing.
        const bool heard = QTest::qWaitFor([&] { return loggedSince(program, quitAt, u"start from hotkey"_qs); }, longWait);
        QCOMPARE(program.waitForExit(longWait), std::optional<int>(0));
        if (!heard && !loggedSince(program, quitAt, u"start from hotkey"_qs))
            QSKIP("the program had ended before the tap reached it");
        QVERIFY2(!loggedSince(program, quitAt, u"Listening"_qs), qPrintable(log(program)));
    }

    // The record is written once the paste key went out, not after the wait to restore the
    // clipboard: a kill as soon as the text arrived finds it stored.
    void aKillRightAfterThePasteFindsTheRecord()
    {
        NoiseSource noise;
        QVERIFY(noise.start());
        TargetProgram target(TargetProgram::Kind::qt, u"Kill target"_qs);
        QVERIFY(target.start());
        WendlowProgram program;
        QVERIFY(launch(program, noise, target));

        QVERIFY(listen(program, noise));
        m_keys->doubleTap(TestInputDevice::leftAlt);
        QVERIFY(QTest::qWaitFor([&] { return target.get("line").toLower() == u"hello"_qs; }, longWait));
        program.stop(SIGKILL, longWait);
        QVERIFY(!program.isRunning());

        auto store = WendlowStore::container(dataFolder(program));
        const QList<Dictation *> records = storedRecords(*store);
        QVERIFY2(records.size() == 1, qPrintable(log(program)));
        QCOMPARE(records.first()->status(), DictationStatus::typed);
        QCOMPARE(records.first()->text().toLower(), u"hello"_qs);
    }

    // History in memory only (a store file with a damaged header): a failed dictation's audio
    // is kept for the run only, the notice says so, and nothing is left for the next launch.
    void aTemporaryHistoryKeepsRecordingsOnlyForTheRun()
    {
        NoiseSource noise;
        QVERIFY(noise.start());
        TargetProgram target(TargetProgram::Kind::qt, u"Temporary target"_qs);
        QVERIFY(target.start());
        WendlowProgram program;
        const QString store = WendlowStore::container(dataFolder(program))->storePath();
        {
            QFile damaged(store);
            QVERIFY(damaged.open(QIODevice::ReadWrite));
            QVERIFY(damaged.write("not a store file") > 0);
        }
        QVERIFY(launch(program, noise, target, u"wrong-shape"_qs));
        QVERIFY(program.hasLog(QStringLiteral("history is kept in memory only")));

        QVERIFY(listen(program, noise));
        m_keys->doubleTap(TestInputDevice::leftAlt);
        QTRY_COMPARE_WITH_TIMEOUT(lastNotice(program), DictationNotices::transcriptionFailedTemporaryText(), longWait);
        QCOMPARE(recordingsIn(dataFolder(program)), QStringList());
        QCOMPARE(recordingsIn(program.home() + QStringLiteral("/runtime")).size(), 1);

        QCOMPARE(program.stop(SIGTERM, longWait), std::optional<int>(0));
        QCOMPARE(recordingsIn(program.home()), QStringList());

        // With a working store the next launch has no recording to sweep.
        QVERIFY(QFile::remove(store));
        const qsizetype from = program.log().size();
        QVERIFY(program.start({QStringLiteral("--autostart")}));
        QVERIFY(QTest::qWaitFor([&] { return loggedSince(program, from, firstWindowLine); }, longWait));
        QVERIFY(!loggedSince(program, from, QStringLiteral("history is kept in memory only")));
        QVERIFY(!loggedSince(program, from, QStringLiteral("recordings that no record names")));
        QCOMPARE(recordingsIn(program.home()), QStringList());
        QCOMPARE(program.stop(SIGTERM, longWait), std::optional<int>(0));
    }
};

WENDLOW_TEST_MAIN_WITH_PRIVATE_BUS(TestQuitKeepsDictations, QApplication)
#include "tst_QuitKeepsDictations.moc"
