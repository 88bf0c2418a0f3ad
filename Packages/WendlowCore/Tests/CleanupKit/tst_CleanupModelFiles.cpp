/*
 * Runs CleanupModelFiles against a tiny model whose files come from a loopback HTTP server, and
 * judges it by what is left on disk, the progress reported and the requests the server saw. A
 * typical test prepares the folder and the server's answers, builds the object under test, calls
 * the download() helper and compares the outcome with the model's table. The order of that table
 * matters throughout: files are fetched in it, so an index says which files are already in place
 * when a later one fails. Each test starts with a new temporary directory.
 */
#include "CleanupFixtures.h"
#include "CleanupKit/CleanupModelFiles.h"
#include "SpeechKit/DownloadProblem.h"
#include "SpeechKit/ModelFolder.h"
#include "SpeechKit/ModelLibrary.h"
#include "Store/WendlowStore.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace CleanupFixtures;

namespace {

// Sorted because the tests compare this list position by position with filesBelow(), while the
// table keeps an order of its own.
QStringList names(const ModelManifest &table)
{
    QStringList list;
    for (const ModelFile &f : table.files)
        list.append(f.name);
    list.sort();
    return list;
}

// Replaces whatever the file held; the folder must already exist. A failed check here marks the
// test as failed but returns only from this helper, so the calling test runs on.
void writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(data), data.size());
}

// Changes one byte in the middle and keeps the length, so only a hash check can notice: in 10
// bytes, byte 5 is changed, and 0x00 there becomes 0x5a. The data must not be empty, since there
// would be no byte to change.
QByteArray damaged(QByteArray data)
{
    data[data.size() / 2] = char(data.at(data.size() / 2) ^ 0x5a);
    return data;
}

} // namespace

class tst_CleanupModelFiles : public QObject
{
    Q_OBJECT

private:
    // Owns the directory on disk: when init() assigns a new one, the previous directory is deleted
    // with its files.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_folder;
    // Shared by all tests and const; a test that needs bad content makes a changed copy for the
    // server or the folder.
    const Model &m_model = tinyModel();

    // The outcome of one download: no error means success, and progress holds the reported
    // fractions in the order they came.
    struct Run
    {
        std::optional<DownloadError> error;
        QList<double> progress;
    };

    // The cancel callback sees the progress collected so far, which lets a test cancel at an exact
    // point. Without cancelWhen it answers false; the test for an empty function is needed because
    // calling one throws.
    Run download(const CleanupModelFiles &files, const std::function<bool(const QList<double> &)> &cancelWhen = {})
    {
        Run run;
        run.error = files.download([&](double f) { run.progress.append(f); },
                                   [&] { return cancelWhen && cancelWhen(run.progress); });
        return run;
    }

    // Sum of the sizes of the files ahead of index, which is where progress starts once those are
    // in place: bytesBefore(3) adds files 0, 1 and 2, and bytesBefore(0) is 0.
    qint64 bytesBefore(int index) const
    {
        qint64 bytes = 0;
        for (int i = 0; i < index; ++i)
            bytes += m_model.table.files.at(i).size;
        return bytes;
    }

private Q_SLOTS:
    // QtTest calls this before every test and every data row, so no row sees the files of another.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        // Only the path is set. The folder does not exist yet, which the tests of a first download
        // and of removing nothing rely on.
        m_folder = m_dir->path() + QStringLiteral("/Models/tiny");
    }

    // Pins the built-in table, so an accidental edit to the list, the total size or the revision
    // fails here.
    void standardTableIsTheModelsElevenFiles()
    {
        const ModelManifest &table = CleanupModelFiles::standardFiles();
        QCOMPARE(table.files.size(), 11);
        QCOMPARE(table.totalBytes(), qint64(2278969697));
        QCOMPARE(table.files.at(5).name, QStringLiteral("model.safetensors"));
        // The table mixes both kinds of hash, so the download has to handle each of them.
        QCOMPARE(table.files.at(5).hashKind(), ModelFile::HashKind::sha256);
        QCOMPARE(table.files.at(8).hashKind(), ModelFile::HashKind::sha256);
        QCOMPARE(table.files.at(0).hashKind(), ModelFile::HashKind::gitBlob);
        // Writing the table as JSON and reading it back must lose nothing.
        QCOMPARE(ModelManifest::fromJson(table.toJson()), table);
        // The address names a fixed commit and not a branch, so the content behind it cannot move
        // away from the hashes in the table.
        QCOMPARE(ModelLibrary::fileAddress(QUrl(QStringLiteral("https://huggingface.co")), table, table.files.at(1)),
                 QUrl(QStringLiteral("https://huggingface.co/mlx-community/Qwen3-4B-Instruct-2507-4bit/resolve/"
                                     "50d427756c6b1b2fe0c0a10f67fbda1fc8e82c1b/chat_template.jinja")));
        QCOMPARE(CleanupModelFiles().folder(),
                 WendlowStore::folder() + QStringLiteral("/Models/Qwen3-4B-Instruct-2507-4bit"));
    }

    // Uses an empty file because its hashes are well known. In ModelFile the third value is the
    // SHA-256 and the fourth the git blob id; each case fills in just one.
    void hashesOfBothKinds()
    {
        const QString empty = m_dir->filePath(QStringLiteral("empty"));
        writeFile(empty, {});
        // git's id of the empty blob: SHA-1 of "blob 0" and one NUL byte.
        QVERIFY(CleanupModelFiles::matches(empty, ModelFile{QStringLiteral("empty"), 0, {}, "e69de29bb2d1d6434b8b29ae775ad8c2e48c5391"}));
        QVERIFY(CleanupModelFiles::matches(empty, ModelFile{QStringLiteral("empty"), 0,
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855", {}}));
        // The first 40 digits of the SHA-256 above: the right length for a git id but the wrong
        // value, so it must not match.
        QVERIFY(!CleanupModelFiles::matches(empty, ModelFile{QStringLiteral("empty"), 0, {}, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4"}));
        // The expected id is that of empty content, so this fails if a missing file is ever read
        // as an empty one.
        QVERIFY(!CleanupModelFiles::matches(m_dir->filePath(QStringLiteral("missing")), ModelFile{QStringLiteral("missing"), 0, {}, "e69de29bb2d1d6434b8b29ae775ad8c2e48c5391"}));
    }

    void memoryRule_data()
    {
        QTest::addColumn<std::optional<qint64>>("memory");
        QTest::addColumn<bool>("unavailable");
        // 15 * 1024^3 = 16106127360 bytes is the lowest amount accepted. The limit lies below the
        // 16 GB named in the message, so a computer reporting slightly less than 16 GiB still
        // passes.
        QTest::newRow("exactly 15 GiB") << std::optional<qint64>(16106127360) << false;
        QTest::newRow("one byte less") << std::optional<qint64>(16106127359) << true;
        QTest::newRow("8 GiB") << std::optional<qint64>(8589934592) << true;
        // An unknown amount of memory is no reason to refuse.
        QTest::newRow("unreadable") << std::optional<qint64>() << false;
    }

    void memoryRule()
    {
        QFETCH(std::optional<qint64>, memory);
        QFETCH(bool, unavailable);
        const auto reason = CleanupModelFiles::unavailableReason(memory);
        QCOMPARE(bool(reason), unavailable);
        if (reason)
            QCOMPARE(*reason, QStringLiteral("It needs at least 16 GB of memory, and this computer has less."));
        // Independent of the row: the real amount must be readable on the machine that runs the
        // test.
        QVERIFY(CleanupModelFiles::physicalMemory().value_or(0) > 0);
    }

    // Files copied into the folder by hand count only once a download has checked them as its
    // own: good copies are taken without the network, copies that fail are deleted and refused
    // by name.
    void filesPlacedByHandAreCheckedBeforeTheyCount_data()
    {
        // An index into the table, or -1 for no damage and -2 for every file replaced by junk.
        QTest::addColumn<int>("damagedIndex");
        QTest::addColumn<bool>("shortened");
        QTest::addColumn<bool>("libraryServes");
        // With no answers set up on the server, this row can succeed only from the copies
        // themselves.
        QTest::newRow("every copy good, no library") << -1 << false << false;
        QTest::newRow("the weights damaged") << 3 << false << true;
        QTest::newRow("a copy cut short") << 1 << true << true;
        QTest::newRow("junk of the right sizes") << -2 << false << true;
    }

    void filesPlacedByHandAreCheckedBeforeTheyCount()
    {
        QFETCH(int, damagedIndex);
        QFETCH(bool, shortened);
        QFETCH(bool, libraryServes);
        LoopbackHttpServer server;
        if (libraryServes)
            serveAll(server, m_model);
        place(m_folder);
        if (damagedIndex == -2) {
            // Each file keeps its exact size, so the size check passes and the hash has to refuse
            // it.
            for (const ModelFile &f : m_model.table.files)
                writeFile(m_folder + QLatin1Char('/') + f.name, QByteArray(f.size, 'x'));
        } else if (damagedIndex >= 0) {
            const ModelFile &f = m_model.table.files.at(damagedIndex);
            const QByteArray good = m_model.content.value(f.name);
            // One byte less is caught by the size, a changed byte only by the hash; the error code
            // expected below differs accordingly.
            writeFile(m_folder + QLatin1Char('/') + f.name, shortened ? good.chopped(1) : damaged(good));
        }
        const CleanupModelFiles files = CleanupFixtures::files(m_folder, m_model, server);
        // The copies are noticed but not yet counted as a download, even when all of them are
        // good.
        QVERIFY(files.hasPlacedFiles());
        QVERIFY(!files.isDownloaded());

        const Run run = download(files);
        // The first run makes no request in any row, even where the library could serve: it either
        // takes all the copies or stops at the refused ones.
        QVERIFY(server.requests().isEmpty());
        if (damagedIndex == -1) {
            QVERIFY(!run.error);
            QCOMPARE(run.progress.last(), 1.0);
            QVERIFY(files.isDownloaded());
            QVERIFY(!files.hasPlacedFiles());
            QCOMPARE(filesBelow(m_folder), names(m_model.table));
            return;
        }
        QStringList refused;
        for (const ModelFile &f : m_model.table.files) {
            // The test for -2 comes first so that at() is not called with a negative index; -1 has
            // already returned above.
            if (damagedIndex == -2 || f.name == m_model.table.files.at(damagedIndex).name)
                refused << f.name;
        }
        QVERIFY(run.error);
        QCOMPARE(run.error->domain, DownloadError::Domain::refusedCopies);
        QCOMPARE(run.error->code, int(shortened ? DownloadError::wrongSize : DownloadError::wrongHash));
        QCOMPARE(run.error->copies, refused);
        QCOMPARE(DownloadProblem(*run.error), DownloadProblem::makeRefusedCopies(refused));
        QVERIFY(!files.isDownloaded());
        // The good copies survive the refusal; only the bad ones are deleted.
        QVERIFY(onlyVerifiedFiles(m_folder, m_model.table));

        // The refused copy is gone; the next download fetches what is missing and keeps the rest.
        const Run again = download(files);
        QVERIFY2(!again.error, qPrintable(again.error ? again.error->description() : QString()));
        QVERIFY(files.isDownloaded());
        QVERIFY(onlyVerifiedFiles(m_folder, m_model.table));
        // One request for the refused file shows that the others were kept. The junk row has no
        // single index and is not checked here.
        if (damagedIndex >= 0)
            QCOMPARE(server.requests(), QStringList{filePath(m_model.table, m_model.table.files.at(damagedIndex).name)});
    }

    void downloadFetchesEveryFileAndVerifiesIt()
    {
        LoopbackHttpServer server;
        serveAll(server, m_model);
        const CleanupModelFiles files = CleanupFixtures::files(m_folder, m_model, server);
        QVERIFY(!files.isDownloaded());
        const Run run = download(files);
        QVERIFY2(!run.error, qPrintable(run.error ? run.error->description() : QString()));
        QVERIFY(files.isDownloaded());
        QCOMPARE(filesBelow(m_folder), names(m_model.table));
        QVERIFY(onlyVerifiedFiles(m_folder, m_model.table));
        QVERIFY(files.verifyInstalled());
        // The folder was empty, so progress starts at 0, and it must never step back on the way to
        // 1.
        QCOMPARE(run.progress.first(), 0.0);
        QCOMPARE(run.progress.last(), 1.0);
        QVERIFY(std::is_sorted(run.progress.begin(), run.progress.end()));
        // One request for each file, so nothing was fetched twice.
        QCOMPARE(server.requests().size(), m_model.table.files.size());
    }

    void oneShortFileIsTheOnlyOneFetchedAgain()
    {
        LoopbackHttpServer server;
        install(m_folder);
        const ModelFile &short_ = m_model.table.files.at(3);
        // A single missing byte is enough for the file to stop counting as downloaded.
        QFile::resize(m_folder + QLatin1Char('/') + short_.name, short_.size - 1);
        serveAll(server, m_model);
        const CleanupModelFiles files = CleanupFixtures::files(m_folder, m_model, server);
        QVERIFY(!files.isDownloaded());
        // A file of the wrong size counts as nothing, not as the bytes it still has, so its full
        // size is taken off.
        QCOMPARE(files.bytesOnDisk(), m_model.table.totalBytes() - short_.size);
        const Run run = download(files);
        QVERIFY(!run.error);
        QCOMPARE(server.requests(), QStringList{filePath(m_model.table, short_.name)});
        // Progress starts with the bytes kept: with 1000 bytes in all and a short file of 100, the
        // first value would be 0.9.
        QCOMPARE(run.progress.first(), double(m_model.table.totalBytes() - short_.size) / double(m_model.table.totalBytes()));
        QVERIFY(onlyVerifiedFiles(m_folder, m_model.table));
        QVERIFY(files.isDownloaded());
    }

    void failedFileLeavesOnlyVerifiedFiles_data()
    {
        QTest::addColumn<int>("index");
        // Says how the server spoils the file: a word for a fault in the body or connection, or a
        // number sent as the HTTP status.
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("domain");
        // Files: 0 chat_template (git blob), 1 config (git blob), 3 weights (SHA-256), 5 tokenizer (SHA-256).
        QTest::newRow("size short") << 1 << "short" << int(DownloadError::Domain::verification);
        QTest::newRow("size long") << 5 << "long" << int(DownloadError::Domain::verification);
        QTest::newRow("hash, git blob") << 1 << "damaged" << int(DownloadError::Domain::verification);
        QTest::newRow("hash, SHA-256") << 3 << "damaged" << int(DownloadError::Domain::verification);
        QTest::newRow("cut connection") << 3 << "cut" << int(DownloadError::Domain::network);
        QTest::newRow("status 404") << 2 << "404" << int(DownloadError::Domain::http);
        // The body is complete here, yet a 206 is refused: only the status can make this row fail.
        QTest::newRow("status 206") << 2 << "206" << int(DownloadError::Domain::http);
    }

    void failedFileLeavesOnlyVerifiedFiles()
    {
        QFETCH(int, index);
        QFETCH(QString, answer);
        QFETCH(int, domain);
        LoopbackHttpServer server;
        serveAll(server, m_model);
        const ModelFile &failing = m_model.table.files.at(index);
        const QString path = filePath(m_model.table, failing.name);
        const QByteArray body = m_model.content.value(failing.name);
        // Set after serveAll(), so that it replaces the good answer for this one path while the
        // other files stay available.
        if (answer == QLatin1String("short"))
            server.serve(path, body.left(body.size() - 1));
        else if (answer == QLatin1String("long"))
            server.serve(path, body + "x");
        else if (answer == QLatin1String("damaged"))
            server.serve(path, damaged(body));
        else if (answer == QLatin1String("cut"))
            server.cutAfter(path, body, body.size() / 2);
        else
            server.serve(path, body, answer.toInt());

        const CleanupModelFiles files = CleanupFixtures::files(m_folder, m_model, server);
        const Run run = download(files);
        QVERIFY(run.error);
        if (answer == QLatin1String("cut")) {
            // A cut connection is reported as a network error, or, when the transfer looked
            // complete to the network layer, caught by the size check: either way it fails.
            QVERIFY(run.error->domain == DownloadError::Domain::network
                    || run.error->domain == DownloadError::Domain::verification);
        } else {
            QCOMPARE(int(run.error->domain), domain);
        }
        // Files are fetched in table order, so exactly those ahead of the failed one remain: for
        // index 2, files 0 and 1. The comparison also rules out a leftover partial file.
        QStringList before;
        for (int i = 0; i < index; ++i)
            before.append(m_model.table.files.at(i).name);
        before.sort();
        QCOMPARE(filesBelow(m_folder), before);
        QVERIFY(onlyVerifiedFiles(m_folder, m_model.table));
        QVERIFY(!files.isDownloaded());

        // The next download continues with the failed file.
        serveAll(server, m_model);
        // The server's list still holds the first run's requests, so only the difference belongs
        // to the second run.
        const int requestsBefore = server.requests().size();
        const Run again = download(files);
        QVERIFY(!again.error);
        // The failed file and those after it are fetched: with index 3, all but the first three.
        QCOMPARE(server.requests().size() - requestsBefore, m_model.table.files.size() - index);
        QCOMPARE(again.progress.first(), double(bytesBefore(index)) / double(m_model.table.totalBytes()));
        QVERIFY(onlyVerifiedFiles(m_folder, m_model.table));
        QVERIFY(files.isDownloaded());
    }

    void cancelDuringAFileLeavesNothingOfIt()
    {
        LoopbackHttpServer server;
        serveAll(server, m_model);
        const ModelFile &weights = m_model.table.files.at(3);
        // The server sends 4096 bytes of the weights and then stalls, which holds the download in
        // the middle of a file until it is cancelled.
        server.stallAfter(filePath(m_model.table, weights.name), m_model.content.value(weights.name), 4096);
        const CleanupModelFiles files = CleanupFixtures::files(m_folder, m_model, server);
        // The fraction reached when the three files before the weights and the 4096 bytes have
        // arrived.
        const double stalled = double(bytesBefore(3) + 4096) / double(m_model.table.totalBytes());
        // May be asked before any progress was reported, and last() needs a list that is not
        // empty.
        const Run run = download(files, [&](const QList<double> &progress) {
            return !progress.isEmpty() && progress.last() >= stalled;
        });
        QVERIFY(run.error);
        QCOMPARE(run.error->domain, DownloadError::Domain::cancelled);
        // Files 0, 1 and 2 are complete and stay; the 4096 bytes of the weights are gone.
        QCOMPARE(filesBelow(m_folder).size(), 3);
        QVERIFY(onlyVerifiedFiles(m_folder, m_model.table));
    }

    void verifyInstalledDeletesFilesThatDoNotMatch()
    {
        install(m_folder);
        LoopbackHttpServer server;
        const CleanupModelFiles files = CleanupFixtures::files(m_folder, m_model, server);
        QVERIFY(files.verifyInstalled());
        const ModelFile &config = m_model.table.files.at(1);
        // Same size, other content, written so that isDownloaded() does not notice; only the full
        // hash check can find it.
        overwriteUnseen(m_folder + QLatin1Char('/') + config.name, damaged(m_model.content.value(config.name)));
        QVERIFY(files.isDownloaded()); // sizes and the marker only
        QVERIFY(!files.verifyInstalled());
        QVERIFY(!QFile::exists(m_folder + QLatin1Char('/') + config.name));
        // Only the file that failed is deleted, which in turn makes isDownloaded() false.
        QCOMPARE(filesBelow(m_folder).size(), m_model.table.files.size() - 1);
        QVERIFY(onlyVerifiedFiles(m_folder, m_model.table));
        QVERIFY(!files.isDownloaded());
    }

    void removeDeletesTheFolder()
    {
        LoopbackHttpServer server;
        const CleanupModelFiles files = CleanupFixtures::files(m_folder, m_model, server);
        // Nothing has been installed yet, so there is nothing to remove and the answer is false.
        QVERIFY(!files.remove());
        install(m_folder);
        QVERIFY(files.remove());
        QVERIFY(!QFileInfo::exists(m_folder));
    }

    // Removal takes the table's files and their partial files, and nothing that is not the
    // model's: the user's own file stays, and a folder that is a link keeps its target whole.
    void removeTakesOnlyTheModelsFiles_data()
    {
        QTest::addColumn<bool>("linked");
        QTest::addColumn<bool>("removed");
        QTest::newRow("a real folder") << false << true;
        QTest::newRow("a link to another folder") << true << false;
    }

    void removeTakesOnlyTheModelsFiles()
    {
        QFETCH(bool, linked);
        QFETCH(bool, removed);
        LoopbackHttpServer server;
        const CleanupModelFiles files = CleanupFixtures::files(m_folder, m_model, server);
        // The directory that really holds the files; in the linked row m_folder becomes a link to
        // it.
        const QString target = linked ? m_dir->path() + QStringLiteral("/elsewhere") : m_folder;
        install(target);
        const QString own = target + QStringLiteral("/notes.txt");
        writeFile(own, "mine");
        // Stands for an interrupted download, under the name the downloader gives its partial
        // files.
        writeFile(target + QLatin1Char('/') + ModelDownload::partName(m_model.table.files.first().name), "half");
        if (linked)
            QVERIFY(QDir().mkpath(QFileInfo(m_folder).path()) && QFile::link(target, m_folder));

        QCOMPARE(files.remove(), removed);
        QVERIFY(QFile::exists(own));
        QCOMPARE(QFile::exists(target + QLatin1Char('/') + QLatin1String(ModelFolder::markerName)), !removed);
        // After a removal only notes.txt is left. Otherwise the model's files, notes.txt and the
        // partial file remain, hence + 2; filesBelow() does not count the marker.
        QCOMPARE(filesBelow(target).size(), removed ? 1 : m_model.table.files.size() + 2);
        // The link itself must survive the refused removal too.
        QCOMPARE(QFileInfo(m_folder).isSymLink(), linked);
    }
};

// The moc file has to be included after this because the Q_OBJECT class is defined in a .cpp file.
WENDLOW_TEST_MAIN(tst_CleanupModelFiles)
#include "tst_CleanupModelFiles.moc"
