/*
 * Runs Cleanup through download, cancel, removal, resume and preload against a loopback server and
 * the tiny model. Each object from makeCleanup works on the same folder and the same stored wish
 * to download, so destroying one and making another stands for quitting and launching again.
 * Between steps the tests look at three things: the files on disk, the requests the server
 * received and the number of loads. Downloads, deletions and loads finish asynchronously, so their
 * results are awaited with a timeout, while effects due at once are checked without one.
 */
#include "CleanupFixtures.h"
#include "CleanupKit/Cleanup.h"
#include "SpeechKit/DownloadProblem.h"
#include "Store/Defaults.h"
#include "TestEnvironment.h"

#include <QFile>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>

using namespace CleanupFixtures;

namespace {

// Milliseconds. A limit for the polling checks, which go on as soon as their condition holds.
constexpr int wait = 30000;
// Shown both while idle and right after a start.
const QString estimating = QStringLiteral("Estimating time left…");

// The stored wish to have the model, which outlives a Cleanup object. An absent key counts as not
// wanted.
bool wanted()
{
    return Defaults::shared().boolValue(QLatin1String(Cleanup::downloadWantedKey)).value_or(false);
}

} // namespace

class tst_Cleanup : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    // Lies inside the temporary folder but is not created by init, so a test can take its absence
    // as proof that nothing was written or that everything was deleted.
    QString m_folder;
    const Model &m_model = tinyModel();
    std::unique_ptr<LoopbackHttpServer> m_server;
    // What the free space query answers; no value means the space is unknown. It is read at each
    // query, so a test sets it before starting the download.
    std::optional<qint64> m_free;
    // Shared with the loader, which keeps its own reference, and atomic because loads run away
    // from the test's thread.
    std::shared_ptr<std::atomic_int> m_loads;

    // The default of 24 GiB is enough to run the model. Tests of the memory limit pass less.
    std::unique_ptr<Cleanup> makeCleanup(qint64 memory = qint64(24) << 30)
    {
        Cleanup::Options options{files(m_folder, m_model, *m_server), {}, {}, memory};
        const CleanupContainer::Loader tiny = tinyLoader();
        options.loader = [tiny, loads = m_loads](const QString &folder) {
            // Counted before the real loader runs, so a load that fails is counted too.
            ++*loads;
            return tiny(folder);
        };
        options.freeSpace = [this](const QString &) { return m_free; };
        return std::make_unique<Cleanup>(std::move(options));
    }

    QString weightsPath() const { return filePath(m_model.table, m_model.table.files.at(3).name); }
    // Goes through find because value(key) would return a temporary, and the reference given out
    // here must stay valid.
    const QByteArray &weights() const { return m_model.content.find(QStringLiteral("model.safetensors")).value(); }

    // Starts a download that stops in the weights file, after the three files before it.
    void startStalledDownload(Cleanup &cleanup)
    {
        serveAll(*m_server, m_model);
        // Comes after serveAll, whose plain answer for the weights it replaces.
        m_server->stallAfter(weightsPath(), weights(), 4096);
        cleanup.startDownload(QLatin1String(Cleanup::settingsSource));
        QVERIFY(cleanup.isDownloading());
        // Waits until the weights were requested and progress has moved, so the three earlier
        // files are complete and the download sits in the fourth when the caller goes on.
        QTRY_VERIFY_WITH_TIMEOUT(m_server->requestCount(weightsPath()) > 0 && cleanup.downloadProgress() > 0, wait);
    }

private Q_SLOTS:
    // Runs before each test. Folder, server and counter are new each time, but Defaults is shared
    // by the whole process, so a wish left by an earlier test has to be removed by hand.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_folder = m_dir->path() + QStringLiteral("/Models/tiny");
        m_server = std::make_unique<LoopbackHttpServer>();
        // 100 GB, far above the roughly 3.5 GB a download asks for, so only the free space test
        // meets a refusal.
        m_free = qint64(100) * 1000000000;
        m_loads = std::make_shared<std::atomic_int>(0);
        Defaults::shared().remove(QLatin1String(Cleanup::downloadWantedKey));
    }

    void startsIdle()
    {
        const auto cleanup = makeCleanup();
        QVERIFY(!cleanup->isDownloaded());
        QVERIFY(!cleanup->isDownloading());
        QCOMPARE(cleanup->downloadProgress(), 0.0);
        QVERIFY(cleanup->downloadError().isEmpty());
        QCOMPARE(cleanup->timeLeft(), estimating);
        QVERIFY(cleanup->unavailableDescription().isEmpty());
        QCOMPARE(Cleanup::downloadSizeDescription(), QStringLiteral("2.3 GB"));
        // 8 GiB is below the limit, and the reason is there at once, without a download being
        // tried.
        QCOMPARE(makeCleanup(qint64(8) << 30)->unavailableDescription(),
                 QStringLiteral("It needs at least 16 GB of memory, and this computer has less."));
    }

    void successfulDownloadInstallsAndLoadsTheModel()
    {
        serveAll(*m_server, m_model);
        const auto cleanup = makeCleanup();
        QSignalSpy progress(cleanup.get(), &Cleanup::downloadProgressChanged);
        cleanup->startDownload(QLatin1String(Cleanup::settingsSource));
        QVERIFY(cleanup->isDownloading());
        QCOMPARE(cleanup->downloadProgress(), 0.0);
        QCOMPARE(cleanup->timeLeft(), estimating);
        // The wish is stored when the download starts and cleared when it succeeds, so an
        // interruption anywhere in between can be picked up at the next launch.
        QVERIFY(wanted());

        QTRY_VERIFY_WITH_TIMEOUT(!cleanup->isDownloading(), wait);
        QVERIFY(cleanup->isDownloaded());
        QVERIFY(cleanup->downloadError().isEmpty());
        QCOMPARE(cleanup->downloadProgress(), 1.0);
        QVERIFY(progress.size() > 0);
        QVERIFY(!wanted());
        // Loading follows the download by itself, without a preload call, and may still be running
        // when isDownloading turns false, hence the second wait.
        QTRY_VERIFY_WITH_TIMEOUT(cleanup->engine().isLoaded(), wait);
        QVERIFY(onlyVerifiedFiles(m_folder, m_model.table));
        QVERIFY(cleanup->files().isDownloaded());
    }

    void startIsIgnoredWhenItCannotHelp_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::newRow("already installed") << "installed";
        QTest::newRow("too little memory") << "memory";
        QTest::newRow("already downloading") << "downloading";
    }

    void startIsIgnoredWhenItCannotHelp()
    {
        QFETCH(QString, situation);
        if (situation == QLatin1String("installed"))
            install(m_folder);
        // 16106127359 is one byte less than 15 GiB (15 × 1073741824 = 16106127360), and it must
        // still count as too little.
        const auto cleanup = makeCleanup(situation == QLatin1String("memory") ? qint64(16106127359) : qint64(24) << 30);
        if (situation == QLatin1String("downloading"))
            startStalledDownload(*cleanup);
        // Taken after the situation is set up, because the stalled download has already made
        // requests. The second start must add none.
        const int requests = m_server->requests().size();
        const bool downloading = cleanup->isDownloading();
        QSignalSpy changes(cleanup.get(), &Cleanup::changed);
        cleanup->startDownload(QLatin1String(Cleanup::settingsSource));
        QCOMPARE(cleanup->isDownloading(), downloading);
        QVERIFY(cleanup->downloadError().isEmpty());
        QCOMPARE(changes.size(), 0);
        // Only the running download has a stored wish. A start that is ignored must not leave one,
        // or the next launch would act on it.
        QCOMPARE(wanted(), downloading);
        // Gives a request sent by mistake time to reach the server before the count is compared.
        QTest::qWait(100);
        QCOMPARE(m_server->requests().size(), requests);
        if (downloading)
            cleanup->cancelDownload();
    }

    // Each row puts the free space exactly at the limit or one byte under it, with nothing or
    // three files already on disk. The row with unknown space ignores its -1.
    void freeSpaceCountsWhatIsAlreadyDownloaded_data()
    {
        QTest::addColumn<int>("filesOnDisk");
        QTest::addColumn<qint64>("belowNeeded"); // free space minus what is still needed
        QTest::addColumn<bool>("unknown");
        QTest::newRow("one byte short") << 0 << qint64(-1) << false;
        QTest::newRow("just enough") << 0 << qint64(0) << false;
        QTest::newRow("unknown free space") << 0 << qint64(-1) << true;
        QTest::newRow("partly downloaded, one byte short") << 3 << qint64(-1) << false;
        QTest::newRow("partly downloaded, just enough") << 3 << qint64(0) << false;
    }

    void freeSpaceCountsWhatIsAlreadyDownloaded()
    {
        QFETCH(int, filesOnDisk);
        QFETCH(qint64, belowNeeded);
        QFETCH(bool, unknown);
        qint64 onDisk = 0;
        if (filesOnDisk > 0) {
            // Installs all six files and then deletes those from position 3 on, so files 0 to 2
            // remain and are recorded as verified.
            install(m_folder);
            for (int i = filesOnDisk; i < m_model.table.files.size(); ++i)
                QFile::remove(m_folder + QLatin1Char('/') + m_model.table.files.at(i).name);
            for (int i = 0; i < filesOnDisk; ++i)
                onDisk += m_model.table.files.at(i).size;
        }
        // Finished files lower the demand by their size. If they hold 1000 bytes, the limit is
        // cleanupSpace - 1000, and a free space of cleanupSpace - 1001 is refused.
        const qint64 needed = DownloadProblem::cleanupSpace - onDisk;
        m_free = unknown ? std::nullopt : std::optional<qint64>(needed + belowNeeded);
        serveAll(*m_server, m_model);
        const auto cleanup = makeCleanup();
        cleanup->startDownload(QLatin1String(Cleanup::settingsSource));
        // Unknown free space does not block a download; only a known shortage does.
        const bool refused = !unknown && belowNeeded < 0;
        QCOMPARE(cleanup->isDownloading(), !refused);
        QCOMPARE(wanted(), !refused);
        if (refused) {
            QCOMPARE(cleanup->downloadError(),
                     DownloadProblem::makeNotEnoughSpace(needed, needed - 1).message(QStringLiteral("Try Again")));
            // The tiny files are too small to change the rounded amount, so both refused rows show
            // the same figure.
            QVERIFY(cleanup->downloadError().startsWith(QStringLiteral("This download needs about 3.5 GB free, and your computer has")));
            // The refusal comes before the first request, and the stored wish stays unset.
            QVERIFY(m_server->requests().isEmpty());
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(cleanup->isDownloaded(), wait);
        }
        QVERIFY(onlyVerifiedFiles(m_folder, m_model.table));
    }

    void unfinishedDownloadResumesAtTheNextLaunch_data()
    {
        QTest::addColumn<bool>("quit");
        QTest::newRow("after a failure") << false;
        QTest::newRow("after quitting during the download") << true;
    }

    void unfinishedDownloadResumesAtTheNextLaunch()
    {
        // Both rows reach the same state by different routes: three finished files, no weights and
        // a wish that is still stored.
        QFETCH(bool, quit);
        {
            const auto cleanup = makeCleanup();
            if (quit) {
                startStalledDownload(*cleanup);
            } else {
                serveAll(*m_server, m_model);
                // Replaces the answer serveAll gave for the weights, so the download fails at the
                // fourth file.
                m_server->serve(weightsPath(), "gone", 404);
                cleanup->startDownload(QLatin1String(Cleanup::settingsSource));
                QTRY_VERIFY_WITH_TIMEOUT(!cleanup->isDownloading(), wait);
                QCOMPARE(cleanup->downloadError(),
                         DownloadProblem::make(DownloadProblem::fileNotInLibrary).message(QStringLiteral("Try Again")));
                QVERIFY(!cleanup->isDownloaded());
            }
            // Checked while the object still exists. Leaving the scope then destroys it, in the
            // quit row in the middle of a transfer.
            QVERIFY(wanted());
        }
        // filesBelow also lists hidden files and subfolders, so a count of 3 shows that no part of
        // the weights is left in the folder.
        QCOMPARE(filesBelow(m_folder).size(), 3);
        QVERIFY(onlyVerifiedFiles(m_folder, m_model.table));

        // The next launch.
        serveAll(*m_server, m_model);
        const int firstFileRequests = m_server->requestCount(filePath(m_model.table, m_model.table.files.at(0).name));
        const auto cleanup = makeCleanup();
        cleanup->resumeIfNeeded();
        QVERIFY(cleanup->isDownloading());
        QTRY_VERIFY_WITH_TIMEOUT(cleanup->isDownloaded(), wait);
        // An unchanged count means the first file was kept from the earlier run and not fetched
        // again.
        QCOMPARE(m_server->requestCount(filePath(m_model.table, m_model.table.files.at(0).name)), firstFileRequests);
        QVERIFY(!wanted());
        QTRY_VERIFY_WITH_TIMEOUT(cleanup->engine().isLoaded(), wait);
        QVERIFY(onlyVerifiedFiles(m_folder, m_model.table));
    }

    void cancelThenDownloadAgainStartsFromNothing()
    {
        const auto cleanup = makeCleanup();
        QList<bool> downloading;
        connect(cleanup.get(), &Cleanup::isDownloadingChanged, this, [&] { downloading.append(cleanup->isDownloading()); });
        startStalledDownload(*cleanup);
        const double progress = cleanup->downloadProgress();
        const QString timeLeft = cleanup->timeLeft();
        cleanup->cancelDownload();
        QVERIFY(!cleanup->isDownloading());
        QVERIFY(!wanted());
        // Cancelling leaves the progress and the time left at their last values. Only the next
        // start resets them, as checked below.
        QCOMPARE(cleanup->downloadProgress(), progress);
        QCOMPARE(cleanup->timeLeft(), timeLeft);

        // Right away again: the new download waits for the old task and the folder's deletion.
        serveAll(*m_server, m_model);
        cleanup->startDownload(QLatin1String(Cleanup::settingsSource));
        QVERIFY(cleanup->isDownloading());
        QCOMPARE(cleanup->downloadProgress(), 0.0);
        QTRY_VERIFY_WITH_TIMEOUT(!cleanup->isDownloading(), wait);
        QVERIFY(cleanup->isDownloaded());
        QVERIFY(cleanup->downloadError().isEmpty());
        // One entry per change: start, cancel, start, finish. The wait between the two downloads
        // must not show up as an extra change.
        QCOMPARE(downloading, (QList<bool>{true, false, true, false}));
        // Once for each download, because cancelling deleted the files finished so far. This is
        // the opposite of a failure or a quit, which keep them.
        QCOMPARE(m_server->requestCount(filePath(m_model.table, m_model.table.files.at(0).name)), 2);
        QVERIFY(onlyVerifiedFiles(m_folder, m_model.table));
        QCOMPARE(filesBelow(m_folder).size(), m_model.table.files.size());

        // A cancelled download is not resumed at the next launch.
        const auto next = makeCleanup();
        QVERIFY(next->isDownloaded());
    }

    void cancelledDownloadIsNotResumed()
    {
        {
            const auto cleanup = makeCleanup();
            startStalledDownload(*cleanup);
            cleanup->cancelDownload();
        }
        // Checked without a wait: the deletion begun by cancelDownload has to be over once the
        // Cleanup object is destroyed.
        QVERIFY(!QFileInfo::exists(m_folder));
        const auto cleanup = makeCleanup();
        // With the wish cleared and no files in place, there is nothing to resume.
        cleanup->resumeIfNeeded();
        QVERIFY(!cleanup->isDownloading());
    }

    void removeDuringADownloadLeavesNothing()
    {
        const auto cleanup = makeCleanup();
        startStalledDownload(*cleanup);
        QFuture<void> removal = cleanup->remove();
        // The download counts as stopped as soon as remove returns, while the folder is gone only
        // when the future finishes.
        QVERIFY(!cleanup->isDownloading());
        QTRY_VERIFY_WITH_TIMEOUT(removal.isFinished(), wait);
        QVERIFY(!cleanup->isDownloaded());
        // Removal resets the progress, whereas cancelling keeps it.
        QCOMPARE(cleanup->downloadProgress(), 0.0);
        QVERIFY(cleanup->downloadError().isEmpty());
        QVERIFY(!wanted());
        QVERIFY(!QFileInfo::exists(m_folder));
        QVERIFY(!cleanup->engine().isLoaded());
        cleanup->resumeIfNeeded();
        QVERIFY(!cleanup->isDownloading());
    }

    void preloadAndRemoveOfAnInstalledModel()
    {
        install(m_folder);
        const auto cleanup = makeCleanup();
        QVERIFY(cleanup->isDownloaded());
        cleanup->preload();
        QTRY_VERIFY_WITH_TIMEOUT(cleanup->engine().isLoaded(), wait);
        QCOMPARE(m_loads->load(), 1);

        QSignalSpy installed(cleanup.get(), &Cleanup::isDownloadedChanged);
        QFuture<void> removal = cleanup->remove();
        // The engine lets go of the model within the remove call itself, ahead of the wait for the
        // files to be deleted.
        QVERIFY(!cleanup->engine().isLoaded());
        QTRY_VERIFY_WITH_TIMEOUT(removal.isFinished(), wait);
        // Exactly one notification for the whole removal, however many files are deleted.
        QCOMPARE(installed.size(), 1);
        QVERIFY(!cleanup->isDownloaded());
        QVERIFY(!QFileInfo::exists(m_folder));
        QVERIFY(!wanted());
    }

    void preloadNeedsAnInstalledRunnableModel_data()
    {
        QTest::addColumn<bool>("installed");
        QTest::addColumn<qint64>("memory");
        QTest::newRow("not installed") << false << (qint64(24) << 30);
        QTest::newRow("too little memory") << true << (qint64(8) << 30);
    }

    void preloadNeedsAnInstalledRunnableModel()
    {
        QFETCH(bool, installed);
        QFETCH(qint64, memory);
        if (installed)
            install(m_folder);
        const auto cleanup = makeCleanup(memory);
        cleanup->preload();
        // There is no signal for a load that does not happen, so the test gives a wrong one time
        // to begin. The count shows that the loader was not even called.
        QTest::qWait(200);
        QCOMPARE(m_loads->load(), 0);
        QVERIFY(!cleanup->engine().isLoaded());
    }

    // The model's files copied into its folder by hand are checked at the next launch as a
    // download checks its own: good copies are taken without fetching anything and the model
    // loads; a damaged one is deleted and the message names it.
    void filesPlacedByHandAreCheckedAtTheNextLaunch_data()
    {
        QTest::addColumn<bool>("damaged");
        QTest::newRow("good copies") << false;
        QTest::newRow("a damaged weights file") << true;
    }

    void filesPlacedByHandAreCheckedAtTheNextLaunch()
    {
        QFETCH(bool, damaged);
        place(m_folder);
        const ModelFile &weightsFile = m_model.table.files.at(3);
        if (damaged) {
            QByteArray data = weights();
            // Flips the lowest bit of one byte. The size stays the same, so only the hash can tell
            // the file from a good one.
            data[100] = char(data.at(100) ^ 1);
            QFile file(m_folder + QLatin1Char('/') + weightsFile.name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(data), data.size());
        }
        const auto cleanup = makeCleanup();
        // place leaves no record in the marker, so complete files do not count as installed until
        // they have been hashed.
        QVERIFY(!cleanup->isDownloaded());
        // No wish is stored here, so it is the unrecorded files in the folder that make this call
        // start the check.
        cleanup->resumeIfNeeded();
        // Asked for while the check may still be running. Good copies must end up loaded all the
        // same, and damaged ones must not reach the loader.
        cleanup->preload();
        QTRY_VERIFY_WITH_TIMEOUT(!cleanup->isDownloading(), wait);
        // The server offers nothing yet, and a damaged copy must not start a download without the
        // user asking for it.
        QVERIFY(m_server->requests().isEmpty());
        if (!damaged) {
            QVERIFY(cleanup->isDownloaded());
            QVERIFY(cleanup->downloadError().isEmpty());
            QTRY_VERIFY_WITH_TIMEOUT(cleanup->engine().isLoaded(), wait);
            return;
        }
        QVERIFY(!cleanup->isDownloaded());
        QCOMPARE(cleanup->downloadError(),
                 u"“%1” didn’t match the expected file, so Wendlow removed it. Copy it in again from a good "
                 u"download, or click Try Again to have Wendlow download it."_qs
                     .arg(weightsFile.name));
        QVERIFY(!QFile::exists(m_folder + QLatin1Char('/') + weightsFile.name));
        QVERIFY(onlyVerifiedFiles(m_folder, m_model.table));
        QCOMPARE(m_loads->load(), 0);

        // Try Again fetches only the refused file.
        serveAll(*m_server, m_model);
        cleanup->startDownload(QLatin1String(Cleanup::settingsSource));
        QTRY_VERIFY_WITH_TIMEOUT(cleanup->isDownloaded() && !cleanup->isDownloading(), wait);
        // Compares the whole request list, so the five good copies must have been accepted and
        // recorded by the check.
        QCOMPARE(m_server->requests(), QStringList{weightsPath()});
    }

    void failedLoadDeletesFilesThatDoNotMatch()
    {
        install(m_folder);
        const ModelFile &config = m_model.table.files.at(1);
        QFile file(m_folder + QLatin1Char('/') + config.name);
        // Spaces of the same length with the old modification time: the record in the marker still
        // looks right, so the model counts as downloaded until a load fails.
        overwriteUnseen(file.fileName(), QByteArray(config.size, ' '));
        const auto cleanup = makeCleanup();
        QVERIFY(cleanup->isDownloaded());
        // The failed load is what leads to the files being hashed. The config no longer matches
        // and is deleted, and the model stops counting as downloaded.
        cleanup->preload();
        QTRY_VERIFY_WITH_TIMEOUT(!cleanup->isDownloaded(), wait);
        QVERIFY(!QFile::exists(file.fileName()));
        // Five of the six files stay. Only the one that failed its hash is deleted, which keeps
        // the next download small.
        QCOMPARE(filesBelow(m_folder).size(), m_model.table.files.size() - 1);
        QVERIFY(onlyVerifiedFiles(m_folder, m_model.table));

        // The next download fetches only the deleted file.
        serveAll(*m_server, m_model);
        cleanup->startDownload(QLatin1String(Cleanup::settingsSource));
        QTRY_VERIFY_WITH_TIMEOUT(cleanup->isDownloaded() && !cleanup->isDownloading(), wait);
        QCOMPARE(m_server->requests(), QStringList{filePath(m_model.table, config.name)});
        QTRY_VERIFY_WITH_TIMEOUT(cleanup->engine().isLoaded(), wait);
    }
};

WENDLOW_TEST_MAIN(tst_Cleanup)
#include "tst_Cleanup.moc"
