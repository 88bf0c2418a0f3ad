// The journal of a dictation in progress: its samples reach the disk as they come, a closed
// journal becomes the dictation's record, and what a run left unfinished (killed, its display
// gone) becomes an interrupted record at the next launch. A held store keeps the journal for
// later; a full or read-only disk refuses it and says why.
#include "SmallVolume.h"
#include "Store/AudioFiles.h"
#include "Store/DemoMode.h"
#include "Store/Dictation.h"
#include "Store/ModelContainer.h"
#include "Store/ModelContext.h"
#include "Store/RecordingJournal.h"
#include "Store/WendlowStore.h"
#include "StoreWriteLock.h"
#include "TestEnvironment.h"
#include "Utils/UuidName.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <cmath>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// Samples in a second, used by ramp(): 1.5 seconds are 24000 samples, and the stored duration has
// to come back as exactly 1.5.
constexpr int rate = 16000;

// A sine between -0.5 and 0.5, well inside full scale, so nothing is clipped. The values depend
// only on the index, which lets a test compare what it loads with what it wrote.
std::vector<float> ramp(double seconds)
{
    std::vector<float> samples(std::size_t(seconds * rate));
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = float(std::sin(double(i) * 0.01) * 0.5);
    return samples;
}

// The recording's name with ".journal" added. The same id names the journal, the recording and the
// record, which is how the tests follow one dictation through all three.
QString journalFile(const QUuid &id)
{
    return AudioFiles::folder() + u'/' + UuidName::of(id, {}, QStringLiteral(".wav.journal"));
}

// The bare name without a folder, the form that the record's audioFileName() holds and
// AudioFiles::load() takes.
QString recordingName(const QUuid &id)
{
    return UuidName::of(id, {}, QStringLiteral(".wav"));
}

// A journal as a run that was killed leaves it: its samples written, its sizes never set.
QUuid leftByAKilledRun(double seconds)
{
    auto journal = RecordingJournal::begin();
    const std::vector<float> samples = ramp(seconds);
    journal->append(samples.data(), samples.size());
    // The journal is closed in the ordinary way first, so that all samples are in the file; the
    // two sizes are then set back to zero by hand.
    journal->close();
    const QUuid id = journal->id();
    const int fd = ::open(QFile::encodeName(journalFile(id)).constData(), O_WRONLY);
    const char zero[4] = {};
    // Four zero bytes over each size, at offsets 4 and 40. Unless the file opens and both writes
    // are complete, the null id returned below tells the caller that the journal was not prepared.
    const bool unset = fd >= 0 && ::pwrite(fd, zero, 4, 4) == 4 && ::pwrite(fd, zero, 4, 40) == 4;
    if (fd >= 0)
        ::close(fd);
    return unset ? id : QUuid();
}

// A fetch that gives no value reads as an empty list, the same as a store without records.
QList<Dictation *> records(ModelContext &context)
{
    return context.fetch<Dictation>().value_or(QList<Dictation *>{});
}

} // namespace

class TestRecordingJournal : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        DemoMode::setForTesting(false);
        // Takes the store, the journals and the recordings together, so that each row starts from
        // nothing.
        QDir(WendlowStore::realFolder()).removeRecursively();
    }

    void aClosedJournalBecomesItsRecord()
    {
        auto container = WendlowStore::container(false);
        ModelContext &context = container->mainContext();
        auto journal = RecordingJournal::begin();
        QVERIFY(journal);
        // At 640 a buffer, the 16000 samples make 25 whole buffers. The std::min below only
        // matters for a length that does not divide evenly, where it keeps the last read inside
        // the vector.
        const std::vector<float> samples = ramp(1.0);
        // As the audio thread hands them over, a buffer at a time.
        for (std::size_t at = 0; at < samples.size(); at += 640)
            journal->append(samples.data() + at, std::min<std::size_t>(640, samples.size() - at));
        QVERIFY(journal->close());
        QVERIFY(!journal->failure());

        // Half a minute back, so that a record dated at the moment of keep() would not match. The
        // comparison below is in whole seconds.
        const QDateTime date = QDateTime::currentDateTimeUtc().addSecs(-30);
        QVERIFY(journal->keep(context, DictationStatus::interrupted, date));
        QVERIFY(!QFileInfo::exists(journalFile(journal->id())));
        // The record is read through another container, not the context that kept it.
        auto reopened = WendlowStore::container(false);
        const QList<Dictation *> stored = records(reopened->mainContext());
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.first()->id(), journal->id());
        QCOMPARE(stored.first()->status(), DictationStatus::interrupted);
        QCOMPARE(stored.first()->duration(), 1.0);
        QCOMPARE(stored.first()->date().toSecsSinceEpoch(), date.toSecsSinceEpoch());
        QCOMPARE(stored.first()->audioFileName(), recordingName(journal->id()));
        const auto audio = AudioFiles::load(recordingName(journal->id()));
        QVERIFY(audio);
        QCOMPARE(audio->size(), samples.size());
        // Steps of 997 do not fall in line with the buffers of 640, so the 17 samples compared lie
        // at different places within them. The tolerance leaves room for the rounding of the
        // stored samples.
        for (std::size_t i = 0; i < samples.size(); i += 997)
            QVERIFY(std::abs((*audio)[i] - samples[i]) <= 1.0f / 32768);
    }

    void recoverKeepsWhatAnEarlierRunLeft_data()
    {
        QTest::addColumn<QString>("left");
        // How many records recover() adds and returns. A journal can go without making one: its
        // record is already stored, or it is too short.
        QTest::addColumn<int>("made");
        QTest::addColumn<bool>("journalStays");
        QTest::newRow("a journal a killed run left, its sizes never set") << "killed" << 1 << false;
        QTest::newRow("a journal that was closed but not kept") << "closed" << 1 << false;
        QTest::newRow("a journal whose record was stored") << "stored" << 0 << false;
        QTest::newRow("a journal shorter than half a second") << "short" << 0 << false;
        QTest::newRow("a journal another running copy still writes") << "in use" << 0 << true;
        QTest::newRow("a file of that name that is not a journal") << "foreign" << 0 << true;
        QTest::newRow("a link of that name") << "link" << 0 << true;
    }

    void recoverKeepsWhatAnEarlierRunLeft()
    {
        QFETCH(QString, left);
        QFETCH(int, made);
        QFETCH(bool, journalStays);
        auto container = WendlowStore::container(false);
        ModelContext &context = container->mainContext();
        // Declared out here so that the "in use" journal is still open when recover() runs. The
        // other journals are closed and out of scope by then.
        std::shared_ptr<RecordingJournal> running;
        QUuid id;
        QString untouched; // a file that is no journal of Wendlow's, to be left as it is
        if (left == QLatin1String("killed")) {
            id = leftByAKilledRun(1.5);
        } else if (left == QLatin1String("closed") || left == QLatin1String("stored") || left == QLatin1String("short")) {
            auto journal = RecordingJournal::begin();
            const std::vector<float> samples = ramp(left == QLatin1String("short") ? 0.3 : 1.5);
            journal->append(samples.data(), samples.size());
            QVERIFY(journal->close());
            id = journal->id();
            if (left == QLatin1String("stored")) {
                // A record with the journal's id, saved without keep(), so the journal is still on
                // disk beside it. recover() must remove the journal and add no second record.
                context.insert(new Dictation({.id = id, .text = u"typed"_qs}));
                QVERIFY(context.save());
            }
        } else if (left == QLatin1String("in use")) {
            running = RecordingJournal::begin();
            const std::vector<float> samples = ramp(1.5);
            running->append(samples.data(), samples.size());
            id = running->id();
        } else {
            id = QUuid::createUuid();
            QVERIFY(QDir().mkpath(AudioFiles::folder()));
            // For the link row the file lies outside the data folder, which init() does not clear.
            // Opening it with WriteOnly truncates it, so one left by an earlier run does no harm.
            untouched = left == QLatin1String("link") ? QDir::homePath() + QStringLiteral("/take.wav") : journalFile(id);
            QFile other(untouched);
            QVERIFY(other.open(QIODevice::WriteOnly) && other.write(QByteArray(96000, 'x')) > 0);
            other.close();
            if (left == QLatin1String("link"))
                QVERIFY(QFile::link(untouched, journalFile(id)));
        }
        QVERIFY(!id.isNull());
        // In the "stored" row this already counts the record inserted above, so the total expected
        // after recovery is 1 + 0.
        const qsizetype before = records(context).size();

        QCOMPARE(RecordingJournal::recover(context), made);

        // exists() looks through a link at its target, while isSymLink() looks at the entry
        // itself. Together they would also see a link whose target had been removed.
        QCOMPARE(QFileInfo::exists(journalFile(id)) || QFileInfo(journalFile(id)).isSymLink(), journalStays);
        auto reopened = WendlowStore::container(false);
        const QList<Dictation *> stored = records(reopened->mainContext());
        QCOMPARE(stored.size(), before + made);
        if (made) {
            QCOMPARE(stored.last()->id(), id);
            QCOMPARE(stored.last()->status(), DictationStatus::interrupted);
            QCOMPARE(stored.last()->duration(), 1.5);
            QVERIFY(AudioFiles::load(recordingName(id)));
        }
        // The bytes must be unchanged, and no recording may have been made under that id.
        if (!untouched.isEmpty()) {
            QFile other(untouched);
            QVERIFY(other.open(QIODevice::ReadOnly));
            QCOMPARE(other.readAll(), QByteArray(96000, 'x'));
            QVERIFY(!AudioFiles::exists(recordingName(id)));
        }
    }

    // Another program holds the store: nothing is written, no record waits in memory for a later
    // save to write it without its recording, and the journal stays for the next launch.
    void aHeldStoreLeavesTheJournalForTheNextLaunch()
    {
        auto container = WendlowStore::container(false);
        ModelContext &context = container->mainContext();
        const QUuid id = leftByAKilledRun(1.0);
        {
            StoreWriteLock lock(context.storePath());
            QVERIFY(lock.isHeld());
            // With no wait the save gives up at once instead of holding up the test until the lock
            // is free.
            context.setLockWait(0);
            QCOMPARE(RecordingJournal::recover(context), 0);
            QCOMPARE(context.lastSaveFailure(), std::optional<WriteFailure>(WriteFailure::locked));
            QCOMPARE(records(context).size(), 0);
            QVERIFY(QFileInfo::exists(journalFile(id)));
        }
        // The lock went with the block above, so the same context and the same journal now
        // succeed.
        QCOMPARE(RecordingJournal::recover(context), 1);
        QVERIFY(!QFileInfo::exists(journalFile(id)));
        QVERIFY(AudioFiles::exists(recordingName(id)));
    }

    // A full disk stops a journal under way and the next one from beginning; a disk gone
    // read-only refuses a new one. Each says why, for the notice to name it.
    void aDiskThatRefusesTheJournalSaysWhy()
    {
        SmallVolume volume(2 * 1024 * 1024);
        if (!volume.isMounted())
            QSKIP(qPrintable(volume.whyNot()));
        const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
        // QVERIFY returns from the test when it fails, so the guard is what puts the variable back
        // for the tests that follow on every way out.
        const auto restore = qScopeGuard([&] { qputenv("XDG_DATA_HOME", dataHome); });
        qputenv("XDG_DATA_HOME", QFile::encodeName(volume.path()));
        QVERIFY(QDir().mkpath(AudioFiles::folder()));

        // Begun while there is still room, so that the disk fills under a journal already being
        // written.
        auto journal = RecordingJournal::begin();
        QVERIFY(journal);
        QVERIFY(volume.fill());
        const std::vector<float> samples = ramp(1.0);
        // 60 times 16000 samples, as a single short write might not yet meet the full disk.
        // append() is not asked for a result here: the refusal shows in close() and failure().
        for (int i = 0; i < 60; ++i)
            journal->append(samples.data(), samples.size());
        QVERIFY(!journal->close());
        QCOMPARE(journal->failure(), std::optional<WriteFailure>(WriteFailure::diskFull));
        // Starts as a reason that is not expected here, so a begin() that failed without setting
        // it would be noticed.
        WriteFailure why = WriteFailure::locked;
        QVERIFY(!RecordingJournal::begin(&why));
        QCOMPARE(why, WriteFailure::diskFull);

        journal->discard();
        volume.release();
        QVERIFY(volume.makeReadOnly());
        // The reason still holds diskFull from the check above, so notWritable can only come from
        // this call.
        QVERIFY(!RecordingJournal::begin(&why));
        QCOMPARE(why, WriteFailure::notWritable);
    }
};

WENDLOW_TEST_MAIN(TestRecordingJournal)
#include "tst_RecordingJournal.moc"
