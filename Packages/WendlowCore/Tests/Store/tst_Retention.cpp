/*
 * Checks how long dictation records and their recordings on disk are kept: reading and writing the
 * setting, deciding which records have expired, and sweeping them out of the store. The decision
 * is tested on a plain list of entries first, then through sweeps of a store, where the records,
 * the audio folder and the save have to agree. Sweeps are given the time as an argument, and dates
 * and file times are set relative to one fixed instant, so no test has to wait. The setting and
 * the data folder outlive a single test and are therefore reset before each one.
 */
#include "Store/AudioFiles.h"
#include "Store/Defaults.h"
#include "Store/DemoMode.h"
#include "Store/Dictation.h"
#include "Store/KeepHistory.h"
#include "Store/ModelContainer.h"
#include "Store/ModelContext.h"
#include "Store/Retention.h"
#include "Store/WendlowStore.h"
#include "StoreWriteLock.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

// Lets addColumn and QFETCH carry both types in table rows.
Q_DECLARE_METATYPE(KeepHistory)
Q_DECLARE_METATYPE(DictationStatus)

namespace {

// One instant for the whole run. Dates are counted from it and the sweeps receive it, so rows that
// lie a second either side of a limit do not depend on how long the tests take.
const QDateTime now = QDateTime::currentDateTimeUtc();

// A negative age dates the record after now: -60 gives a date one minute ahead. The record belongs
// to no context until the caller inserts it.
Dictation *record(DictationStatus status, qint64 ageSeconds, std::optional<QString> audio = std::nullopt)
{
    auto *dictation = new Dictation(QString(), std::nullopt, status, audio, 1.0);
    dictation->setDate(now.addSecs(-ageSeconds));
    return dictation;
}

void age(const QString &path, qint64 seconds)
{
    // ReadWrite opens the file without emptying it, and setFileTime needs it open. A failing
    // QVERIFY leaves only this helper: the calling test is marked as failed but runs on.
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(now.addSecs(-seconds), QFileDevice::FileModificationTime));
}

} // namespace

class TestRetention : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // Runs before each test and each table row. A setting, record or recording left by one row
        // would otherwise change what the next row's sweep finds.
        DemoMode::setForTesting(false);
        Defaults::shared().remove(KeepHistory::defaultsKey);
        QDir(WendlowStore::realFolder()).removeRecursively();
    }

    void storedSetting_data()
    {
        // Only the exact raw value is recognised. "30 days" is the label of that choice and "Off"
        // differs in case, so both read as forever, the choice under which typed records do not
        // expire.
        QTest::addColumn<std::optional<QString>>("stored");
        QTest::addColumn<KeepHistory>("expected");
        QTest::addRow("absent") << std::optional<QString>() << KeepHistory(KeepHistory::forever);
        QTest::addRow("a label") << std::optional<QString>("30 days") << KeepHistory(KeepHistory::forever);
        QTest::addRow("other case") << std::optional<QString>("Off") << KeepHistory(KeepHistory::forever);
        QTest::addRow("30days") << std::optional<QString>("30days") << KeepHistory(KeepHistory::thirtyDays);
        QTest::addRow("7days") << std::optional<QString>("7days") << KeepHistory(KeepHistory::sevenDays);
        QTest::addRow("1day") << std::optional<QString>("1day") << KeepHistory(KeepHistory::oneDay);
        QTest::addRow("off") << std::optional<QString>("off") << KeepHistory(KeepHistory::off);
    }

    void storedSetting()
    {
        QFETCH(std::optional<QString>, stored);
        QFETCH(KeepHistory, expected);
        // The "absent" row writes nothing, so the key stays removed as init() left it.
        if (stored)
            Defaults::shared().setString(KeepHistory::defaultsKey, *stored);
        QCOMPARE(KeepHistory::current().value(), expected.value());
    }

    void writingStoresTheRawValue()
    {
        // The spy has to exist before the write, or the one change signal would be missed.
        QSignalSpy spy(&Defaults::shared(), &Defaults::changed);
        KeepHistory::setCurrent(KeepHistory::sevenDays);
        // The key is spelled out here instead of taken from KeepHistory::defaultsKey: a changed
        // constant would lose the settings already stored, and this line would then fail.
        QCOMPARE(Defaults::shared().string(QStringLiteral("keepHistory")), std::optional<QString>("7days"));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(KeepHistory::allCases().size(), 5);
        QCOMPARE(KeepHistory(KeepHistory::thirtyDays).label(), QStringLiteral("30 days"));
        // Forever has no lifetime at all, while off has one of zero seconds. The two must stay
        // distinct, since zero means a typed record expires at once.
        QCOMPARE(KeepHistory(KeepHistory::forever).lifetime(), std::nullopt);
        QCOMPARE(KeepHistory(KeepHistory::off).lifetime(), std::optional<double>(0));
    }

    void keepsLess_data()
    {
        QTest::addColumn<KeepHistory>("keep");
        QTest::addColumn<KeepHistory>("than");
        QTest::addColumn<bool>("less");
        // The order is strict, so equal choices give false. Forever needs care because it has no
        // lifetime: a plain comparison of std::optional values puts an empty one below every
        // number and would rank forever under off.
        QTest::addRow("off < 1 day") << KeepHistory(KeepHistory::off) << KeepHistory(KeepHistory::oneDay) << true;
        QTest::addRow("30 days < forever") << KeepHistory(KeepHistory::thirtyDays) << KeepHistory(KeepHistory::forever) << true;
        QTest::addRow("forever, forever") << KeepHistory(KeepHistory::forever) << KeepHistory(KeepHistory::forever) << false;
        QTest::addRow("1 day, off") << KeepHistory(KeepHistory::oneDay) << KeepHistory(KeepHistory::off) << false;
        QTest::addRow("7 days, 7 days") << KeepHistory(KeepHistory::sevenDays) << KeepHistory(KeepHistory::sevenDays) << false;
    }

    void keepsLess()
    {
        QFETCH(KeepHistory, keep);
        QFETCH(KeepHistory, than);
        QFETCH(bool, less);
        QCOMPARE(keep.keepsLess(than), less);
    }

    void expired_data()
    {
        QTest::addColumn<KeepHistory>("keep");
        QTest::addColumn<DictationStatus>("status");
        QTest::addColumn<qint64>("ageSeconds");
        QTest::addColumn<bool>("launching");
        QTest::addColumn<bool>("expired");
        // The limits are inclusive. Seven days are 7 × 86400 = 604800 seconds, so a typed record
        // of that age goes and one of 604799 stays. Cancelled records go after 86400 seconds even
        // when history is kept forever, and failed ones stay whatever the setting.
        const KeepHistory forever = KeepHistory::forever, seven = KeepHistory::sevenDays, off = KeepHistory::off;
        const DictationStatus typed = DictationStatus::typed, failed = DictationStatus::failed,
                              cancelled = DictationStatus::cancelled;
        QTest::addRow("7 days: typed exactly 7 days old") << seven << typed << qint64(604800) << false << true;
        QTest::addRow("7 days: typed a second younger") << seven << typed << qint64(604799) << false << false;
        QTest::addRow("forever: typed of any age") << forever << typed << qint64(100000000) << true << false;
        QTest::addRow("forever: cancelled one day old") << forever << cancelled << qint64(86400) << false << true;
        QTest::addRow("forever: cancelled a second younger") << forever << cancelled << qint64(86399) << false << false;
        QTest::addRow("off: failed a year old") << off << failed << qint64(31536000) << true << false;
        QTest::addRow("forever: failed a year old") << forever << failed << qint64(31536000) << false << false;
        // With history off, a cancelled record one second old goes at launch but is left alone
        // later in the run, where its one-day limit applies.
        QTest::addRow("off: cancelled at launch") << off << cancelled << qint64(1) << true << true;
        QTest::addRow("off: cancelled later in the run") << off << cancelled << qint64(1) << false << false;
        QTest::addRow("off: typed now") << off << typed << qint64(0) << false << true;
        // Dated ahead, the record has an age of -60 seconds, which is below even the zero lifetime
        // of off, so it stays.
        QTest::addRow("off: typed a minute in the future") << off << typed << qint64(-60) << true << false;
    }

    void expired()
    {
        QFETCH(KeepHistory, keep);
        QFETCH(DictationStatus, status);
        QFETCH(qint64, ageSeconds);
        QFETCH(bool, launching);
        QFETCH(bool, expired);
        const QUuid id = QUuid::createUuid();
        // The fresh failed entry must not appear in any result. It shows that the function picks
        // entries out and does not return the whole list.
        const QList<Retention::Entry> entries{{QUuid::createUuid(), now, DictationStatus::failed},
                                              {id, now.addSecs(-ageSeconds), status}};
        const QList<QUuid> gone = Retention::expired(entries, keep, now, launching);
        QCOMPARE(gone, expired ? QList<QUuid>{id} : QList<QUuid>{});
    }

    void sweepDeletesExpiredRecordsThenTheirRecordings()
    {
        KeepHistory::setCurrent(KeepHistory::oneDay);
        auto container = WendlowStore::container(false);
        ModelContext &context = container->mainContext();
        const auto oldAudio = AudioFiles::save({0.1f}, 16000);
        const auto keptAudio = AudioFiles::save({0.2f}, 16000);
        // 90000 seconds are 25 hours, one hour past the day that is kept. The failed record is
        // over 100 days old and still has to stay with its recording.
        Dictation *oldCancelled = record(DictationStatus::cancelled, 90000, oldAudio);
        Dictation *failed = record(DictationStatus::failed, 9000000, keptAudio);
        Dictation *oldTyped = record(DictationStatus::typed, 90000);
        Dictation *unknownStatus = record(DictationStatus::typed, 90000);
        // A status text the program does not know replaces the typed one. The record is still
        // expected to go by age.
        unknownStatus->setStatusRaw(QStringLiteral("archived"));
        // No file of this name was saved, and the record has to go all the same.
        Dictation *missingAudio = record(DictationStatus::cancelled, 90000, QStringLiteral("3F8E2A4C-1B3D-4E5F-8A9B-0C1D2E3F4A5B.wav"));
        Dictation *fresh = record(DictationStatus::typed, 60);
        for (Dictation *d : {oldCancelled, failed, oldTyped, unknownStatus, missingAudio, fresh})
            context.insert(d);
        QVERIFY(context.save());

        Retention::sweep(context, now, false);

        // The same objects are expected back, so the records that stay are neither copied nor
        // reloaded.
        QCOMPARE(context.fetch<Dictation>().value(), (QList<Dictation *>{failed, fresh}));
        // This recording was written moments ago, and a fresh orphan is spared, so it can only
        // have gone together with its record.
        QVERIFY(!AudioFiles::exists(oldAudio));
        QVERIFY(AudioFiles::exists(keptAudio));
        // A second container reads the store file, which shows that the sweep saved its deletions
        // and did not just leave them pending in the first context.
        auto reopened = WendlowStore::container(false);
        QCOMPARE(reopened->mainContext().count<Dictation>(), 2);
    }

    // Kept a day: a record made while the clock ran more than a day ahead counts its age from the
    // first sweep that sees it, at this launch and the later ones; one less ahead, or made while
    // the clock was behind, counts from its own date.
    void aRecordFromAClockAheadCountsFromNow_data()
    {
        QTest::addColumn<qint64>("aheadSeconds");
        QTest::addColumn<bool>("redated");
        QTest::addColumn<bool>("goneADayAndAHalfLater");
        // The last column is the result of a sweep at now + 36 hours with one day kept. A record
        // redated to now is then 36 hours old and goes. One dated 23 hours ahead is 36 - 23 = 13
        // hours old and stays. One dated an hour behind is 37 hours old and goes.
        QTest::addRow("400 days ahead: taken as made now") << qint64(400 * 86400) << true << true;
        QTest::addRow("25 hours ahead: taken as made now") << qint64(25 * 3600) << true << true;
        QTest::addRow("23 hours ahead: taken as dated") << qint64(23 * 3600) << false << false;
        QTest::addRow("an hour behind: taken as dated") << qint64(-3600) << false << true;
    }

    void aRecordFromAClockAheadCountsFromNow()
    {
        QFETCH(qint64, aheadSeconds);
        QFETCH(bool, redated);
        QFETCH(bool, goneADayAndAHalfLater);
        KeepHistory::setCurrent(KeepHistory::oneDay);
        const QDateTime dated = now.addSecs(aheadSeconds);
        {
            // The first container lives in this block only, so the later sweep works from what was
            // saved to the file. The pointer to the record is not used after the block.
            auto container = WendlowStore::container(false);
            // record() takes an age, so the sign is turned: 25 hours ahead is an age of -90000
            // seconds.
            Dictation *made = record(DictationStatus::typed, -aheadSeconds);
            QVERIFY(container->mainContext().insert(made));
            QVERIFY(container->mainContext().save());
            Retention::sweep(container->mainContext(), now, true);
            QCOMPARE(made->date(), redated ? now : dated);
            // The new date must already be saved. If it were only pending, the next launch would
            // read the old date and start the count again.
            QVERIFY(!container->mainContext().hasChanges());
        }
        auto later = WendlowStore::container(false);
        // Stands for a launch a day and a half later.
        Retention::sweep(later->mainContext(), now.addSecs(36 * 3600), true);
        QCOMPARE(later->mainContext().count<Dictation>(), std::optional<qsizetype>(goneADayAndAHalfLater ? 0 : 1));
    }

    void sweepWithNothingExpiredDoesNotSave()
    {
        auto container = WendlowStore::container(false);
        ModelContext &context = container->mainContext();
        context.insert(record(DictationStatus::typed, 5));
        QVERIFY(context.save());
        // Created after the first save, so only a save made by the sweep would be counted. No
        // setting is stored, so history is kept forever and the typed record does not expire.
        QSignalSpy saved(&context, &ModelContext::saved);
        Retention::sweep(context, now, true);
        QCOMPARE(saved.count(), 0);
    }

    void failedSaveKeepsTheRecordings()
    {
        KeepHistory::setCurrent(KeepHistory::off);
        auto container = WendlowStore::container(false);
        ModelContext &context = container->mainContext();
        const auto audio = AudioFiles::save({0.1f}, 16000);
        context.insert(record(DictationStatus::cancelled, 10, audio));
        QVERIFY(context.save());
        // Two hours old, the file can no longer be spared as a fresh one. If it survives the first
        // sweep, that is because a stored record still names it.
        age(AudioFiles::url(*audio), 7200);

        {
            // While this lock is held, the sweep cannot write the store, so its save fails. The
            // lock is released at the end of the block, before the save that has to succeed.
            const StoreWriteLock lock(container->storePath());
            QVERIFY(lock.isHeld());
            Retention::sweep(context, now, true);
        }
        // The record is still in the file, so its recording stays.
        QVERIFY(AudioFiles::exists(audio));
        // The deletion is not rolled back. It stays pending, and the next successful save writes
        // it.
        QVERIFY(context.hasChanges());

        // Once a later save has written the deletion, the recording goes as an orphan.
        QVERIFY(context.save());
        Retention::sweep(context, now, true);
        QVERIFY(!AudioFiles::exists(audio));
    }

    void orphanedRecordingsAreRemoved()
    {
        auto container = WendlowStore::container(false);
        ModelContext &context = container->mainContext();
        const auto named = AudioFiles::save({0.1f}, 16000);
        const auto orphan = AudioFiles::save({0.1f}, 16000);
        const auto newOrphan = AudioFiles::save({0.1f}, 16000);
        context.insert(record(DictationStatus::failed, 10, named));
        QVERIFY(context.save());
        const QString recordings = AudioFiles::folder();
        // The hidden name of a recording whose writing was never finished.
        const QString partial = recordings + QStringLiteral("/.4F8E2A4C-1B3D-4E5F-8A9B-0C1D2E3F4A5B.wav.partial");
        const QString foreign = recordings + QStringLiteral("/notes.txt");
        for (const QString &path : {partial, foreign}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        // The new orphan is left out on purpose and keeps its fresh file time. The named recording
        // is aged too, so only its record can be what keeps it.
        for (const QString &path : {AudioFiles::url(*named), AudioFiles::url(*orphan), partial, foreign})
            age(path, 7200);

        Retention::sweep(context, now, false);

        QVERIFY(AudioFiles::exists(named));
        QVERIFY(!AudioFiles::exists(orphan));
        QVERIFY(AudioFiles::exists(newOrphan)); // may belong to a record about to be stored
        QVERIFY(!QFile::exists(partial));
        // The file is old and no record names it, but its name is not that of a recording, so the
        // sweep leaves it.
        QVERIFY(QFile::exists(foreign));
    }

    // A memory-only store (the fallback when the store file cannot be opened) names none of the
    // recordings on disk: its sweeps, at launch and hourly, remove its own expired records and
    // leave every file alone.
    void memoryStoreTouchesNoFile_data()
    {
        QTest::addColumn<bool>("launching");
        QTest::newRow("at launch") << true;
        QTest::newRow("hourly") << false;
    }

    void memoryStoreTouchesNoFile()
    {
        QFETCH(bool, launching);
        KeepHistory::setCurrent(KeepHistory::off);
        const auto orphan = AudioFiles::save({0.1f}, 16000);
        const auto ofExpired = AudioFiles::save({0.2f}, 16000);
        // Both files are made old enough to be removed as orphans, so age cannot be the reason
        // they stay.
        for (const auto &name : {orphan, ofExpired})
            age(AudioFiles::url(*name), 7200);
        auto memory = WendlowStore::container(true);
        ModelContext &context = memory->mainContext();
        QVERIFY(!Retention::namesTheRecordings(context));
        // At 25 hours a cancelled record has expired at launch and in the hourly sweep alike, so
        // both rows expect an empty store.
        context.insert(record(DictationStatus::cancelled, 90000, ofExpired));
        context.insert(record(DictationStatus::typed, 90000));
        QVERIFY(context.save());

        Retention::sweep(context, now, launching);

        QCOMPARE(context.fetch<Dictation>()->size(), 0);
        QVERIFY(AudioFiles::exists(orphan));
        QVERIFY(AudioFiles::exists(ofExpired));

        // The store file of the data folder does name them.
        auto file = WendlowStore::container(false);
        QVERIFY(Retention::namesTheRecordings(file->mainContext()));
        // This store is empty, so nothing names the file. The same sweep that spared it for the
        // memory store now removes it.
        Retention::sweep(file->mainContext(), now, launching);
        QVERIFY(!AudioFiles::exists(orphan));
    }
};

WENDLOW_TEST_MAIN(TestRetention)
#include "tst_Retention.moc"
