// Dictations the real program does not live to finish. When the X server of its display ends
// while it listens (alone, and with the SIGTERM of a log-out at the same moment), what was said
// is on disk already and the next launch keeps it as an interrupted record. A dictation kept at
// a quit waits for the user whatever the history lifetime. A quit that cannot keep its
// dictation (a full data folder, recordings on a disk gone read-only) says so at the next launch;
// one whose store another program holds keeps the recording for the next launch, which stores it.
// A disk that fills while listening keeps what reached it, and the next launch says how much; a
// data folder deleted under the running program has what followed at the next launch.
#include "DesktopTest.h"
#include "NoiseSource.h"
#include "PrivateBus.h"
#include "PrivateXServer.h"
#include "Session/DictationNotices.h"
#include "Session/DictationSession.h"
#include "Session/QuitKeeping.h"
#include "SmallVolume.h"
#include "Store/AudioFiles.h"
#include "Store/Dictation.h"
#include "Store/KeepHistory.h"
#include "Store/ModelContainer.h"
#include "Store/ModelContext.h"
#include "Store/WendlowStore.h"
#include "StoreWriteLock.h"
#include "TestEnvironment.h"
#include "TestInputDevice.h"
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

QString lastNotice(WendlowProgram &program)
{
    QSettings settings(program.configHome() + QStringLiteral("/com.pardu.wendlow/Wendlow.conf"), QSettings::IniFormat);
    return settings.value(QStringLiteral("WendlowLastNotice")).toString();
}

// Seconds of audio the journals of a data folder hold on disk.
double journaledSeconds(const QString &folder)
{
    qint64 bytes = 0;
    QDirIterator journals(folder, {QStringLiteral("*.wav.journal")}, QDir::Files, QDirIterator::Subdirectories);
    while (journals.hasNext())
        bytes += QFileInfo(journals.next()).size() - 44;
    return double(bytes) / (2.0 * 16000.0);
}

QString log(WendlowProgram &program)
{
    return program.log().join(QLatin1Char('\n'));
}

} // namespace

class TestInterruptedDictations : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestInputDevice> m_keys;

    // A program set up to dictate from the noise microphone, on the desktop's display or another.
    static bool launch(WendlowProgram &program, NoiseSource &noise, const QByteArray &display = qgetenv("DISPLAY"))
    {
        program.markSetUp();
        program.installTinySpeechModel();
        program.setDefault(QStringLiteral("microphone"), noise.name());
        return relaunch(program, display) && program.waitForLog(QStringLiteral("Event tap started"), longWait);
    }

    static bool relaunch(WendlowProgram &program, const QByteArray &display = qgetenv("DISPLAY"))
    {
        program.environment().insert(QStringLiteral("DISPLAY"), QString::fromLocal8Bit(display));
        const qsizetype from = program.log().size();
        if (!program.start({QStringLiteral("--autostart")}))
            return false;
        return QTest::qWaitFor([&] {
            const QStringList lines = program.log();
            for (qsizetype i = from; i < lines.size(); ++i)
                if (lines.at(i).contains(firstWindowLine))
                    return true;
            return !program.isRunning();
        }, longWait) && program.isRunning();
    }

    // Starts a dictation and waits until a second and a half of what the microphone heard is
    // on disk.
    static bool listen(WendlowProgram &program, TestInputDevice &keys)
    {
        const qsizetype from = program.log().size();
        keys.doubleTap(TestInputDevice::leftAlt);
        return QTest::qWaitFor([&] { return program.log().mid(from).join(u'\n').contains(u"Listening"_qs); }, longWait)
               && QTest::qWaitFor([&] { return journaledSeconds(dataFolder(program)) >= 1.5; }, longWait);
    }

    // The one record the data folder holds, an interrupted dictation with its audio.
    static void verifyOneInterruptedRecord(WendlowProgram &program)
    {
        auto store = WendlowStore::container(dataFolder(program));
        const QList<Dictation *> records = storedRecords(*store);
        QVERIFY2(records.size() == 1, qPrintable(log(program)));
        QCOMPARE(records.first()->status(), DictationStatus::interrupted);
        QVERIFY(records.first()->duration() >= 1.5);
        QVERIFY(QFile::exists(AudioFiles::url(records.first()->audioFileName().value_or(QString()), dataFolder(program))));
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (!DesktopTest::available())
            QSKIP("needs scripts/desktop-session");
        QVERIFY(QFile::exists(WendlowProgram::binary()));
        QVERIFY(PrivateBus::setAccessibilityEnabled(true));
        m_keys = std::make_unique<TestInputDevice>(qgetenv("DISPLAY"));
        QVERIFY(m_keys->isReady());
    }

    void aLostDisplayKeepsTheDictationForTheNextLaunch_data()
    {
        QTest::addColumn<bool>("logOut");
        QTest::newRow("the X server ends while listening") << false;
        QTest::newRow("a log-out: SIGTERM as the X server ends") << true;
    }

    void aLostDisplayKeepsTheDictationForTheNextLaunch()
    {
        QFETCH(bool, logOut);
        PrivateXServer server;
        QVERIFY(server.start());
        auto keys = std::make_unique<TestInputDevice>(server.displayName());
        QVERIFY(keys->isReady());
        NoiseSource noise;
        QVERIFY(noise.start());
        WendlowProgram program;
        QVERIFY(launch(program, noise, server.displayName()));
        QVERIFY2(listen(program, *keys), qPrintable(log(program)));

        // The test lets go of the display first: its own connection would end it with the server.
        keys.reset();
        if (logOut)
            ::kill(pid_t(program.pid()), SIGTERM);
        server.kill();
        QTRY_VERIFY_WITH_TIMEOUT(!program.isRunning(), longWait);
        program.waitForExit(longWait);

        QVERIFY2(relaunch(program), qPrintable(log(program)));
        QCOMPARE(program.stop(SIGTERM, longWait), std::optional<int>(0));
        verifyOneInterruptedRecord(program);
    }

    void aQuitKeptDictationWaitsForTheUser_data()
    {
        QTest::addColumn<QString>("keep");
        QTest::addColumn<int>("daysLater");
        QTest::newRow("history off, at the next launch") << KeepHistory(KeepHistory::off).id() << 0;
        QTest::newRow("history kept a day, two days later") << KeepHistory(KeepHistory::oneDay).id() << 2;
    }

    void aQuitKeptDictationWaitsForTheUser()
    {
        QFETCH(QString, keep);
        QFETCH(int, daysLater);
        NoiseSource noise;
        QVERIFY(noise.start());
        WendlowProgram program;
        program.setDefault(KeepHistory::defaultsKey, keep);
        QVERIFY(launch(program, noise));
        QVERIFY2(listen(program, *m_keys), qPrintable(log(program)));
        QCOMPARE(program.stop(SIGTERM, longWait), std::optional<int>(0));
        QVERIFY2(program.hasLog(QStringLiteral("Quitting during a dictation: it is kept in History")), qPrintable(log(program)));
        if (daysLater > 0) {
            auto store = WendlowStore::container(dataFolder(program));
            const QList<Dictation *> records = storedRecords(*store);
            QCOMPARE(records.size(), 1);
            records.first()->setDate(records.first()->date().addDays(-daysLater));
            QVERIFY(store->mainContext().save());
        }

        QVERIFY(relaunch(program));
        QCOMPARE(program.stop(SIGTERM, longWait), std::optional<int>(0));
        QVERIFY(!program.hasLog(QStringLiteral("expired history records")));
        verifyOneInterruptedRecord(program);
    }

    // The data folder's volume fills while a dictation listens, and then the quit comes: what
    // reached the disk before is kept for the next launch, which stores it as an interrupted
    // record and says how much of the dictation that is.
    void aDiskThatFillsWhileListeningKeepsWhatReachedIt()
    {
        SmallVolume volume(4 * 1024 * 1024);
        if (!volume.isMounted())
            QSKIP(qPrintable(volume.whyNot()));
        NoiseSource noise;
        QVERIFY(noise.start());
        WendlowProgram program;
        QVERIFY(QDir().mkpath(volume.path() + QStringLiteral("/data")));
        QVERIFY(QFile::link(volume.path() + QStringLiteral("/data"), dataFolder(program)));
        QVERIFY(launch(program, noise));
        QVERIFY2(listen(program, *m_keys), qPrintable(log(program)));
        QVERIFY(volume.fill());
        const double heard = noise.secondsFed();
        QVERIFY(QTest::qWaitFor([&] { return noise.secondsFed() >= heard + 1.0; }, longWait));
        QCOMPARE(program.stop(SIGTERM, longWait), std::optional<int>(0));
        QVERIFY2(program.hasLog(QStringLiteral("Quitting during a dictation: the disk stopped taking its recording "
                                               "(the disk is full)")),
                 qPrintable(log(program)));

        volume.release();
        QVERIFY(relaunch(program));
        QCOMPARE(program.stop(SIGTERM, longWait), std::optional<int>(0));
        verifyOneInterruptedRecord(program);
        auto store = WendlowStore::container(dataFolder(program));
        QCOMPARE(lastNotice(program),
                 DictationNotices::quitCutText(storedRecords(*store).first()->duration(), WriteFailure::diskFull));
    }

    // The data folder deleted while the program runs: a dictation and a cancel after it are in
    // the store the next launch opens, and the cancelled one's recording with them.
    void aDataFolderDeletedWhileRunningKeepsWhatFollows()
    {
        NoiseSource noise;
        QVERIFY(noise.start());
        WendlowProgram program;
        QVERIFY(launch(program, noise));
        QVERIFY(QDir(dataFolder(program)).removeRecursively());

        QVERIFY2(listen(program, *m_keys), qPrintable(log(program)));
        m_keys->doubleTap(TestInputDevice::leftAlt);
        QVERIFY2(program.waitForLog(QStringLiteral("Inserted "), longWait), qPrintable(log(program)));
        QVERIFY2(listen(program, *m_keys), qPrintable(log(program)));
        m_keys->tap(TestInputDevice::escape);
        // The cancelled recording is written just before its record, in one go.
        const QDir recordings(dataFolder(program) + QStringLiteral("/Recordings"));
        QTRY_COMPARE_WITH_TIMEOUT(recordings.entryList({QStringLiteral("*.wav")}, QDir::Files).size(), 1, longWait);
        QCOMPARE(program.stop(SIGTERM, longWait), std::optional<int>(0));
        QVERIFY2(program.hasLog(QStringLiteral("The History file was removed while Wendlow ran")), qPrintable(log(program)));

        QVERIFY(relaunch(program));
        QCOMPARE(program.stop(SIGTERM, longWait), std::optional<int>(0));
        auto store = WendlowStore::container(dataFolder(program));
        QList<DictationStatus> statuses;
        for (const Dictation *record : storedRecords(*store)) {
            statuses << record->status();
            if (record->status() == DictationStatus::cancelled)
                QVERIFY(QFile::exists(AudioFiles::url(record->audioFileName().value_or(QString()), dataFolder(program))));
        }
        QCOMPARE(statuses.size(), 2);
        QVERIFY2(statuses.contains(DictationStatus::cancelled), qPrintable(log(program)));
        QVERIFY2(statuses.contains(DictationStatus::typed), qPrintable(log(program)));
    }

    // A launch that is quit just after it starts (before the user could read anything) leaves
    // the notice of the last quit's loss due for the next launch, which shows it again.
    void aQuitLossNoticeOutlivesALaunchThatQuitsAtOnce()
    {
        WendlowProgram program;
        program.markSetUp();
        program.setDefault(QuitKeeping::lossKey, WriteFailure(WriteFailure::diskFull).rawValue());
        const QString shown = DictationNotices::quitLossText(WriteFailure::diskFull);
        for (int launch = 0; launch < 2; ++launch) {
            QVERIFY(relaunch(program));
            QCOMPARE(program.stop(SIGTERM, longWait), std::optional<int>(0));
            QCOMPARE(lastNotice(program), shown);
            QSettings settings(program.configHome() + QStringLiteral("/com.pardu.wendlow/Wendlow.conf"), QSettings::IniFormat);
            QCOMPARE(settings.value(QuitKeeping::lossKey).toString(), WriteFailure(WriteFailure::diskFull).rawValue());
            settings.remove(QStringLiteral("WendlowLastNotice"));
        }
    }

    void aQuitThatCannotKeepTheDictationSaysSo_data()
    {
        QTest::addColumn<QString>("trouble");
        QTest::addColumn<QString>("logged");
        QTest::addColumn<QString>("nextNotice"); // empty: the next launch stores the dictation
        QTest::newRow("the data folder is full")
            << "full" << "it could not be kept (the disk is full)"
            << DictationNotices::quitLossText(WriteFailure::diskFull);
        QTest::newRow("the recordings are on a disk gone read-only")
            << "read-only" << "it could not be kept (the disk cannot be written to)"
            << DictationNotices::quitLossText(WriteFailure::notWritable);
        QTest::newRow("another program holds the store")
            << "locked" << "History could not be written (another program holds the History file), so its "
                           "recording waits for the next launch"
            << QString();
    }

    void aQuitThatCannotKeepTheDictationSaysSo()
    {
        QFETCH(QString, trouble);
        QFETCH(QString, logged);
        QFETCH(QString, nextNotice);
        SmallVolume volume(4 * 1024 * 1024);
        if (trouble != QLatin1String("locked") && !volume.isMounted())
            QSKIP(qPrintable(volume.whyNot()));
        NoiseSource noise;
        QVERIFY(noise.start());
        WendlowProgram program;
        // The data folder, or its recordings, on the small volume.
        if (trouble == QLatin1String("full")) {
            QVERIFY(QDir().mkpath(volume.path() + QStringLiteral("/data")));
            QVERIFY(QFile::link(volume.path() + QStringLiteral("/data"), dataFolder(program)));
        } else if (trouble == QLatin1String("read-only")) {
            QVERIFY(QDir().mkpath(volume.path() + QStringLiteral("/Recordings")));
            QVERIFY(QDir().mkpath(dataFolder(program)));
            QVERIFY(QFile::link(volume.path() + QStringLiteral("/Recordings"), dataFolder(program) + QStringLiteral("/Recordings")));
        }
        QVERIFY(launch(program, noise));
        std::unique_ptr<StoreWriteLock> lock;
        if (trouble == QLatin1String("full")) {
            QVERIFY(volume.fill());
        } else if (trouble == QLatin1String("read-only")) {
            QVERIFY(volume.makeReadOnly());
        }

        const qsizetype from = program.log().size();
        m_keys->doubleTap(TestInputDevice::leftAlt);
        QVERIFY(program.waitForLog(QStringLiteral("Listening"), longWait));
        if (trouble == QLatin1String("locked")) {
            QVERIFY(QTest::qWaitFor([&] { return journaledSeconds(dataFolder(program)) >= 1.5; }, longWait));
            lock = std::make_unique<StoreWriteLock>(dataFolder(program) + QStringLiteral("/Wendlow.store"));
            QVERIFY(lock->isHeld());
        } else {
            const double heard = noise.secondsFed();
            QVERIFY(QTest::qWaitFor([&] { return noise.secondsFed() >= heard + 1.5; }, longWait));
        }
        QCOMPARE(program.stop(SIGTERM, longWait), std::optional<int>(0));
        QVERIFY2(program.log().mid(from).join(u'\n').contains(logged), qPrintable(log(program)));
        // The log tells what happened, and nothing else.
        QVERIFY(!program.hasLog(QStringLiteral("it is kept in History")));

        lock.reset();
        volume.release();
        QVERIFY(relaunch(program));
        QCOMPARE(program.stop(SIGTERM, longWait), std::optional<int>(0));
        if (nextNotice.isEmpty()) {
            QVERIFY(!lastNotice(program).startsWith(u"Wendlow couldn’t keep the dictation"_qs));
            verifyOneInterruptedRecord(program);
        } else {
            QCOMPARE(lastNotice(program), nextNotice);
            auto store = WendlowStore::container(dataFolder(program));
            QCOMPARE(storedRecords(*store).size(), 0);
        }
    }
};

WENDLOW_TEST_MAIN_WITH_PRIVATE_BUS(TestInterruptedDictations, QApplication)
#include "tst_InterruptedDictations.moc"
