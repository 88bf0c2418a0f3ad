/*
 * Runs whole model downloads against a small HTTP server on this computer and checks what they
 * leave on disk, which error they report and which requests they made. A made-up model supplies
 * both the manifest and the bytes served, so a test damages one side to bring about a failure. The
 * tests share the model and the folder path, which are made anew before each run; a test that
 * changes the manifest has to do so before it serves the files. Most checks end in one rule: the
 * model folder is there complete, or not at all.
 */
#include "LoopbackHttpServer.h"
#include "SpeechKit/DownloadProblem.h"
#include "SpeechKit/ModelDownload.h"
#include "SpeechKit/ModelFolder.h"
#include "TestEnvironment.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QProcess>
#include <QRandomGenerator>
#include <QNetworkProxyFactory>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The same seed gives the same bytes, so a model made again has the same content and hashes.
QByteArray randomBytes(int size, quint32 seed)
{
    QRandomGenerator random(seed);
    // Left uninitialised because the loop writes each byte.
    QByteArray data(size, Qt::Uninitialized);
    for (char &c : data)
        c = char(random.generate() & 0xff);
    return data;
}

// The two halves must agree: whoever changes a file's content must also renew its hash in the
// manifest, or the download is refused.
struct FakeModel
{
    ModelManifest manifest;
    QHash<QString, QByteArray> content;
};

FakeModel fakeModel()
{
    FakeModel model;
    model.manifest.repository = QStringLiteral("someone/fake-model");
    model.manifest.revision = QStringLiteral("ed5d745623472f97cfc2e6c2916ee248798fc5a8");
    // The order matters. Tests break the decoder or the tokens and count on the files before it
    // having been fetched by then. The encoder is by far the largest, 200000 of 230900 bytes.
    const QList<QPair<QString, int>> files{{QStringLiteral("encoder.int8.onnx"), 200000},
                                           {QStringLiteral("decoder.int8.onnx"), 30000},
                                           {QStringLiteral("tokens.txt"), 900}};
    quint32 seed = 1;
    for (const auto &[name, size] : files) {
        // The files get seeds 1, 2 and 3, so no two hold the same bytes.
        const QByteArray data = randomBytes(size, seed++);
        model.content.insert(name, data);
        model.manifest.files.append(
            {name, size, QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex()});
    }
    return model;
}

QString pathOf(const ModelManifest &manifest, const QString &name)
{
    // For example /someone/fake-model/resolve/main/tokens.txt for the revision "main". The three
    // values are put in at one go, so a percent sign in one of them is not taken for a place
    // marker.
    return QStringLiteral("/%1/resolve/%2/%3").arg(manifest.repository, manifest.revision, name);
}

// Every file below `folder`, relative to it.
QStringList filesBelow(const QString &folder)
{
    QStringList files;
    // Hidden files are listed too, so leftovers cannot escape the check by a leading dot. A folder
    // that does not exist gives an empty list.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(folder).relativeFilePath(it.next()));
    files.sort();
    return files;
}

} // namespace

class ModelDownloadTest : public QObject
{
    Q_OBJECT

private:
    // Tests may change it freely, since init() puts a fresh one in its place.
    FakeModel m_model = fakeModel();
    // Held by pointer so that init() can replace it, which deletes the folder of the test before.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Just a path: neither this folder nor its parent exists until the download or the test makes
    // it.
    QString m_folder;

    // The paths come from the manifest as it is now. After a change of revision this has to be
    // called again, and a test that wants a broken file overrides its path afterwards.
    void serveAll(LoopbackHttpServer &server)
    {
        for (const ModelFile &f : m_model.manifest.files)
            server.serve(pathOf(m_model.manifest, f.name), m_model.content.value(f.name));
    }

    // Gives nothing on success and the error otherwise. `fractions`, if given, collects each
    // progress report in order.
    std::optional<DownloadError> download(const QUrl &base, ModelDownload::Options options = {},
                                          QList<double> *fractions = nullptr,
                                          const std::function<bool()> &cancelled = {})
    {
        // Without an answer of its own a test counts as online, so the result does not hang on the
        // network of the computer it runs on.
        if (!options.isOffline)
            options.isOffline = [](const QUrl &) { return false; };
        return ModelDownload::run(
            base, m_folder, m_model.manifest,
            [fractions](double f) {
                if (fractions)
                    fractions->append(f);
            },
            cancelled, options);
    }

    // The model folder holds the whole verified model, or nothing of the model is in it.
    void verifyAllOrNothing(bool complete)
    {
        // A failed check in here leaves just this helper; the calling test is marked as failed but
        // runs on.
        if (complete) {
            QVERIFY(ModelFolder::isComplete(m_folder, m_model.manifest));
            QVERIFY(ModelFolder::verifyForLoading(m_folder, m_model.manifest));
            QVERIFY(!QFileInfo::exists(ModelDownload::stagingFolder(m_folder)));
        } else {
            // Holds for staged downloads. One made in place writes into the model folder itself,
            // so its test asks allVerified() instead.
            QVERIFY(!QFileInfo::exists(m_folder));
        }
        // After a failure, finished files may stay in the staging folder for the next try, but no
        // half-written one.
        const QStringList staged = filesBelow(ModelDownload::stagingFolder(m_folder));
        for (const QString &name : staged)
            QVERIFY2(!name.endsWith(QLatin1String(".part")), qPrintable(name));
    }

private Q_SLOTS:
    // Qt Test calls this before each test function and before each row of its data.
    void init()
    {
        m_model = fakeModel();
        m_dir = std::make_unique<QTemporaryDir>();
        m_folder = m_dir->filePath(QStringLiteral("models/fake-model"));
    }

    void downloadsAndVerifies()
    {
        LoopbackHttpServer server;
        serveAll(server);
        QList<double> fractions;
        QCOMPARE(download(server.baseUrl(), {}, &fractions), std::nullopt);
        verifyAllOrNothing(true);
        QVERIFY(!fractions.isEmpty());
        QCOMPARE(fractions.last(), 1.0);
        // Progress may stand still but not fall back.
        QVERIFY(std::is_sorted(fractions.begin(), fractions.end()));
        // Reports must come within a file too. By bytes, a first report after the whole encoder
        // would be 200000 / 230900, about 0.87.
        QVERIFY(fractions.first() < 0.5);
        QCOMPARE(server.requests().size(), m_model.manifest.files.size());

        // A complete model is not fetched again.
        server.clear();
        // The server was cleared, so any request seen now would come from this second call.
        QCOMPARE(download(server.baseUrl()), std::nullopt);
        QVERIFY(server.requests().isEmpty());
    }

    // A download may come first, before the store made the data folder: what it makes is
    // private whatever the user's mask, as the data folder must be.
    void madeFoldersArePrivate_data()
    {
        QTest::addColumn<bool>("inPlace");
        QTest::newRow("staged") << false;
        QTest::newRow("in place") << true;
    }

    void madeFoldersArePrivate()
    {
        QFETCH(bool, inPlace);
        LoopbackHttpServer server;
        serveAll(server);
        ModelDownload::Options options;
        options.inPlace = inPlace;
        // With this mask a folder made the plain way gets 0777 less 0022, which is 0755. Just a
        // download that sets the rights itself reaches 0700. The mask belongs to the whole
        // process, so it is put back before the first check that could leave the test.
        const mode_t before = ::umask(0022);
        const auto error = download(server.baseUrl(), options);
        ::umask(before);
        QCOMPARE(error, std::nullopt);
        // The parent is checked as well, because the download had to make both.
        for (const QString &folder : {m_dir->filePath(QStringLiteral("models")), m_folder}) {
            struct stat info {};
            QCOMPARE(::stat(QFile::encodeName(folder).constData(), &info), 0);
            // st_mode also holds the file type; the mask keeps the permission bits alone.
            QCOMPARE(int(info.st_mode & 0777), 0700);
        }
    }

    // Each row names a behaviour, the domain of the raw error and the kind of problem made from
    // it. The two are checked apart since they do not match one to one: a cut and a stalled
    // connection are both network errors but different problems.
    void failuresLeaveNothing_data()
    {
        QTest::addColumn<QString>("behaviour");
        QTest::addColumn<DownloadError::Domain>("domain");
        QTest::addColumn<int>("problem");

        using D = DownloadError::Domain;
        QTest::newRow("404") << "404" << D::http << int(DownloadProblem::fileNotInLibrary);
        QTest::newRow("server error") << "500" << D::http << int(DownloadProblem::fileNotInLibrary);
        QTest::newRow("longer than announced") << "longer" << D::verification << int(DownloadProblem::wrongFile);
        QTest::newRow("shorter than announced") << "shorter" << D::verification << int(DownloadProblem::wrongFile);
        QTest::newRow("hash mismatch") << "hash" << D::verification << int(DownloadProblem::wrongFile);
        QTest::newRow("connection cut half-way") << "cut" << D::network << int(DownloadProblem::connectionBroke);
        QTest::newRow("stalled transfer") << "stall" << D::network << int(DownloadProblem::libraryUnreachable);
        QTest::newRow("offline") << "offline" << D::offline << int(DownloadProblem::noInternet);
        QTest::newRow("nobody listening") << "refused" << D::network << int(DownloadProblem::libraryUnreachable);
        QTest::newRow("redirect loop") << "loop" << D::network << int(DownloadProblem::unknown);
        QTest::newRow("plain http elsewhere") << "insecure" << D::address << int(DownloadProblem::unknown);
    }

    // The server starts out right and one thing is then spoiled. Where that is the decoder, the
    // encoder before it is served whole, so the failure comes with one file already fetched.
    void failuresLeaveNothing()
    {
        QFETCH(QString, behaviour);
        QFETCH(DownloadError::Domain, domain);
        QFETCH(int, problem);

        LoopbackHttpServer server;
        serveAll(server);
        // A copy, which the rows about a refused connection and an insecure address point
        // elsewhere.
        QUrl base = server.baseUrl();
        ModelDownload::Options options;
        const QString second = pathOf(m_model.manifest, QStringLiteral("decoder.int8.onnx"));
        // The manifest expects 30000 bytes. The longer and shorter rows serve 30001 and 29999; the
        // hash row flips the last bit and keeps the length, so the size cannot give it away.
        QByteArray body = m_model.content.value(QStringLiteral("decoder.int8.onnx"));
        // Stays -1 in the rows that open no socket. The guard closes it at the end of the test,
        // since the port is ours just as long as the socket is open.
        int refusing = -1;
        const auto closeRefusing = qScopeGuard([&] {
            if (refusing >= 0)
                ::close(refusing);
        });
        if (behaviour == QLatin1String("404"))
            server.remove(second);
        else if (behaviour == QLatin1String("500"))
            server.serve(second, "oops", 500);
        else if (behaviour == QLatin1String("longer"))
            server.serve(second, body + "x");
        else if (behaviour == QLatin1String("shorter"))
            server.serve(second, body.chopped(1));
        else if (behaviour == QLatin1String("hash"))
            server.serve(second, body.chopped(1) + char(body.back() ^ 1));
        else if (behaviour == QLatin1String("cut"))
            server.cutAfter(second, body, body.size() / 2);
        else if (behaviour == QLatin1String("stall")) {
            // Sends 15000 of the 30000 bytes and then nothing more.
            server.stallAfter(second, body, body.size() / 2);
            // A short limit, so that the row does not sit out the usual one.
            options.stallTimeoutMs = 300;
        } else if (behaviour == QLatin1String("offline"))
            options.isOffline = [](const QUrl &) { return true; };
        else if (behaviour == QLatin1String("refused")) {
            // A port bound and never listened on refuses connections, and stays ours meanwhile.
            refusing = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            // Zeroed, so the port is 0 and the system picks a free one; getsockname() then tells
            // which.
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            socklen_t length = sizeof address;
            QVERIFY(refusing >= 0 && ::bind(refusing, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0
                    && ::getsockname(refusing, reinterpret_cast<sockaddr *>(&address), &length) == 0);
            // The socket address holds the port in network byte order, QUrl wants it in the
            // computer's own.
            base.setPort(ntohs(address.sin_port));
        } else if (behaviour == QLatin1String("loop"))
            server.redirect(second, second);
        else if (behaviour == QLatin1String("insecure"))
            base = QUrl(QStringLiteral("http://example.com"));

        const auto error = download(base, options);
        QVERIFY(error);
        QCOMPARE(error->domain, domain);
        // The error must also translate into the right problem, not just carry the right domain.
        QCOMPARE(int(DownloadProblem(*error).kind()), problem);
        verifyAllOrNothing(false);
        // The offline row keeps the server's address, so an empty list shows that the download
        // gave up before asking for anything.
        if (behaviour == QLatin1String("offline") || behaviour == QLatin1String("insecure"))
            QVERIFY(server.requests().isEmpty());
    }

    void followsRedirects()
    {
        LoopbackHttpServer server;
        serveAll(server);
        const QString name = QStringLiteral("encoder.int8.onnx");
        // The blob lies at a path that the manifest does not name, so it can be reached through
        // the redirect alone.
        server.serve(QStringLiteral("/cdn/blob"), m_model.content.value(name));
        // Takes the place of the file that serveAll() put at this path.
        server.redirect(pathOf(m_model.manifest, name), server.baseUrl().toString() + QStringLiteral("/cdn/blob"));
        QCOMPARE(download(server.baseUrl()), std::nullopt);
        verifyAllOrNothing(true);
        QCOMPARE(server.requestCount(QStringLiteral("/cdn/blob")), 1);
    }

    void resumesWithTheFilesAlreadyVerified()
    {
        LoopbackHttpServer server;
        serveAll(server);
        const QString first = pathOf(m_model.manifest, QStringLiteral("encoder.int8.onnx"));
        const QString last = pathOf(m_model.manifest, QStringLiteral("tokens.txt"));
        // The last file is missing, so the first two are already fetched and verified when the
        // download fails.
        server.remove(last);
        QVERIFY(download(server.baseUrl()));
        verifyAllOrNothing(false);

        server.serve(last, m_model.content.value(QStringLiteral("tokens.txt")));
        QCOMPARE(download(server.baseUrl()), std::nullopt);
        verifyAllOrNothing(true);
        // The encoder is asked for once over both downloads, the tokens twice: the failed request
        // and the good one.
        QCOMPARE(server.requestCount(first), 1);
        QCOMPARE(server.requestCount(last), 2);
    }

    void startsAgainForAnotherRevision()
    {
        LoopbackHttpServer server;
        serveAll(server);
        server.remove(pathOf(m_model.manifest, QStringLiteral("tokens.txt")));
        QVERIFY(download(server.baseUrl()));

        // A new pin: same names and sizes, other content. Nothing staged before may count.
        m_model.manifest.revision = QStringLiteral("84b478d541cdbf0c296a7ab5f1e20a6f8f998114");
        // Flipping the first byte keeps each size, so just the revision or the hash can tell old
        // files from new.
        for (ModelFile &f : m_model.manifest.files) {
            // A reference into the hash table, so the change reaches the bytes that serveAll()
            // hands out next.
            QByteArray &data = m_model.content[f.name];
            data[0] = char(data.at(0) ^ 0xff);
            f.sha256 = QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex();
        }
        serveAll(server);
        QCOMPARE(download(server.baseUrl()), std::nullopt);
        verifyAllOrNothing(true);
        // The revision is part of the path, so this counts requests for the new encoder alone.
        // With the old staged copy taken instead it would be 0.
        QCOMPARE(server.requestCount(pathOf(m_model.manifest, QStringLiteral("encoder.int8.onnx"))), 1);
    }

    void replacesAnIncompleteFolder()
    {
        // A model folder without its marker holds files put there by hand: a stray file that is
        // not the model's is refused and deleted, and the next download replaces the folder.
        QDir().mkpath(m_folder);
        QFile stray(m_folder + QStringLiteral("/encoder.int8.onnx"));
        QVERIFY(stray.open(QIODevice::WriteOnly));
        // Three bytes where the manifest says 200000, hence the error about the size below.
        stray.write("old");
        stray.close();
        LoopbackHttpServer server;
        serveAll(server);
        const auto refused = download(server.baseUrl());
        QVERIFY(refused);
        QCOMPARE(refused->domain, DownloadError::Domain::refusedCopies);
        QCOMPARE(refused->code, int(DownloadError::wrongSize));
        QCOMPARE(refused->copies, QStringList{u"encoder.int8.onnx"_qs});
        QVERIFY(!stray.exists());
        // Copies in the folder are checked before the first request goes out.
        QVERIFY(server.requests().isEmpty());
        QCOMPARE(download(server.baseUrl()), std::nullopt);
        verifyAllOrNothing(true);
    }

    // Copies of the model's files put into its folder by hand (from another computer, or fetched
    // past a firewall) are checked as downloaded files are: good ones are taken and not fetched,
    // bad ones are deleted and refused with one error that names them all, so that the user
    // learns which files to fetch again.
    void placedFilesAreTakenOrRefused_data()
    {
        // `damaged` names those of the placed files that are spoiled. `fetched` lists all requests
        // expected over the whole test, in manifest order, since it is compared as a list.
        QTest::addColumn<bool>("inPlace");
        QTest::addColumn<QStringList>("placed");
        QTest::addColumn<QStringList>("damaged");
        QTest::addColumn<QStringList>("fetched");
        const QStringList all{u"encoder.int8.onnx"_qs, u"decoder.int8.onnx"_qs, u"tokens.txt"_qs};
        for (const bool inPlace : {false, true}) {
            const char *mode = inPlace ? "in place" : "staged";
            QTest::addRow("%s: every file placed, offline", mode) << inPlace << all << QStringList() << QStringList();
            QTest::addRow("%s: one placed, the rest fetched", mode)
                << inPlace << QStringList{u"decoder.int8.onnx"_qs} << QStringList()
                << QStringList{u"encoder.int8.onnx"_qs, u"tokens.txt"_qs};
            QTest::addRow("%s: one damaged copy", mode)
                << inPlace << all << QStringList{u"decoder.int8.onnx"_qs} << QStringList{u"decoder.int8.onnx"_qs};
            QTest::addRow("%s: two damaged copies", mode)
                << inPlace << all << QStringList{u"encoder.int8.onnx"_qs, u"tokens.txt"_qs}
                << QStringList{u"encoder.int8.onnx"_qs, u"tokens.txt"_qs};
        }
    }

    // A row with damaged copies takes two downloads, one that refuses them and one that fetches
    // them anew; the other rows take one.
    void placedFilesAreTakenOrRefused()
    {
        QFETCH(bool, inPlace);
        QFETCH(QStringList, placed);
        QFETCH(QStringList, damaged);
        QFETCH(QStringList, fetched);
        QVERIFY(QDir().mkpath(m_folder));
        for (const QString &name : placed) {
            QByteArray data = m_model.content.value(name);
            // One flipped bit keeps the size, so the copy passes for whole until its hash is
            // taken.
            if (damaged.contains(name))
                data[10] = char(data.at(10) ^ 1);
            QFile file(m_folder + QLatin1Char('/') + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(data), data.size());
        }
        LoopbackHttpServer server;
        serveAll(server);
        ModelDownload::Options options;
        options.inPlace = inPlace;
        // With all three files placed the download is told it is offline, and must take or refuse
        // them without a connection. With one of three placed it has to fetch the rest, so it is
        // online.
        const bool offline = placed.size() == m_model.manifest.files.size();
        options.isOffline = [offline](const QUrl &) { return offline; };
        const auto first = download(server.baseUrl(), options);
        if (damaged.isEmpty()) {
            QCOMPARE(first, std::nullopt);
        } else {
            QVERIFY(first);
            QCOMPARE(first->domain, DownloadError::Domain::refusedCopies);
            QCOMPARE(first->code, int(DownloadError::wrongHash));
            // The names must come in manifest order, as the rows give them.
            QCOMPARE(first->copies, damaged);
            QCOMPARE(DownloadProblem(*first), DownloadProblem::makeRefusedCopies(damaged));
            QVERIFY(server.requests().isEmpty());
            for (const QString &name : damaged)
                QVERIFY(!QFileInfo::exists(m_folder + QLatin1Char('/') + name));
            // The good copies stay, and the next download fetches only the refused ones.
            options.isOffline = [](const QUrl &) { return false; };
            QCOMPARE(download(server.baseUrl(), options), std::nullopt);
        }
        QStringList requested;
        for (const QString &name : fetched)
            requested << pathOf(m_model.manifest, name);
        // Covers every request so far. After a refusal these all belong to the second download, as
        // the first made none.
        QCOMPARE(server.requests(), requested);
        if (inPlace) {
            // verifyAllOrNothing() is for staged downloads, so here the files are checked by
            // themselves.
            QVERIFY(ModelFolder::allVerified(m_folder, m_model.manifest));
        } else {
            verifyAllOrNothing(true);
        }
        // A complete model is not checked or fetched again.
        QCOMPARE(download(server.baseUrl(), options), std::nullopt);
        // Still the same list, so the last call added no request.
        QCOMPARE(server.requests(), requested);
    }

    // A model folder with the marker of another revision is the program's own older model, not
    // copies placed by hand: it is replaced without a word.
    void aFolderOfAnotherRevisionIsReplaced()
    {
        // The first download leaves a complete folder with the marker of the old revision; the
        // rest of the test changes the manifest under it.
        LoopbackHttpServer server;
        serveAll(server);
        QCOMPARE(download(server.baseUrl()), std::nullopt);
        m_model.manifest.revision = QStringLiteral("84b478d541cdbf0c296a7ab5f1e20a6f8f998114");
        for (ModelFile &f : m_model.manifest.files) {
            QByteArray &data = m_model.content[f.name];
            data[0] = char(data.at(0) ^ 0xff);
            f.sha256 = QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex();
        }
        // Drops the first download's requests, so that the count at the end is of the second
        // alone.
        server.clear();
        serveAll(server);
        QCOMPARE(download(server.baseUrl()), std::nullopt);
        verifyAllOrNothing(true);
        // All three files are fetched: none of the old folder's is taken over, and none is refused
        // as a bad copy.
        QCOMPARE(server.requests().size(), m_model.manifest.files.size());
    }

    // A manifest may come from outside (a pinned file): its repository and revision go into the
    // files' addresses, the repository's name becomes the model folder's and the file names the
    // names in it. One that does not give them as plain names is refused before anything is
    // fetched or touched.
    void aManifestWithoutPlainNamesIsRefused_data()
    {
        QTest::addColumn<QString>("repository");
        QTest::addColumn<QString>("revision");
        QTest::addColumn<QString>("fileName"); // of the first file
        QTest::addColumn<bool>("refused");
        const QString hex = u"ed5d745623472f97cfc2e6c2916ee248798fc5a8"_qs;
        const QString file = u"encoder.int8.onnx"_qs;
        // The first two rows must pass, so that the check does not turn away ordinary names.
        QTest::newRow("owner/name at a commit") << u"someone/fake-model"_qs << hex << file << false;
        QTest::newRow("dots, dashes and underscores, at a branch")
            << u"some.one/Fake_Model-0.6b"_qs << u"main"_qs << file << false;
        // Each repository comes with a name for its row, as some of them are empty or hold
        // characters that do not print.
        const QList<std::pair<const char *, QString>> repositories{
            {"x/..", u"x/.."_qs}, {"x/", u"x/"_qs}, {"../x", u"../x"_qs}, {"x//y", u"x//y"_qs}, {"a/b/c", u"a/b/c"_qs},
            {".", u"."_qs}, {"empty", u""_qs}, {"no owner", u"x"_qs}, {"/x", u"/x"_qs}, {"x/.", u"x/."_qs},
            {"./x", u"./x"_qs}, {"a backslash", u"a\\b/c"_qs}, {"a line feed", u"x/y\nz"_qs},
            {"a NUL", QStringLiteral("x/y") + QChar(0) + u"z"_qs}};
        for (const auto &[name, repository] : repositories)
            QTest::addRow("repository %s", name) << repository << hex << file << true;
        for (const QString &revision : {u""_qs, u".."_qs, u"."_qs, u"main/x"_qs, u"../main"_qs})
            QTest::addRow("revision \"%s\"", qPrintable(revision)) << u"someone/fake-model"_qs << revision << file << true;
        for (const QString &name : {u"../encoder.int8.onnx"_qs, u"sub/encoder.int8.onnx"_qs, u""_qs})
            QTest::addRow("file name \"%s\"", qPrintable(name)) << u"someone/fake-model"_qs << hex << name << true;
    }

    void aManifestWithoutPlainNamesIsRefused()
    {
        QFETCH(QString, repository);
        QFETCH(QString, revision);
        QFETCH(QString, fileName);
        QFETCH(bool, refused);
        m_model.manifest.repository = repository;
        m_model.manifest.revision = revision;
        ModelFile &first = m_model.manifest.files.first();
        // The content moves to the new name while the manifest entry still has the old one;
        // renaming the entry first would lose track of it.
        m_model.content.insert(fileName, m_model.content.take(first.name));
        first.name = fileName;
        LoopbackHttpServer server;
        // The files are served under the odd names too, so a refusal comes from the check of the
        // manifest and not from a missing file.
        serveAll(server);

        const auto error = download(server.baseUrl());
        if (!refused) {
            QCOMPARE(error, std::nullopt);
            verifyAllOrNothing(true);
            return;
        }
        QVERIFY(error);
        QCOMPARE(error->domain, DownloadError::Domain::address);
        QVERIFY(server.requests().isEmpty());
        // Not even the models folder or a staging folder may have been made, hidden entries
        // included.
        QVERIFY(QDir(m_dir->path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    }

    // Installing replaces the model folder and deletes nothing else: not when its path names the
    // models folder itself or a folder above it (what a repository "x/" or "x/.." made of it),
    // and not through a model folder that is a link out of the models folder.
    void installDeletesNothingOutsideTheModelFolder_data()
    {
        QTest::addColumn<QString>("folder"); // below the test's folder
        QTest::newRow("a path ending in a slash: the models folder") << u"speech/models/"_qs;
        QTest::newRow("a path ending in a dot: the models folder") << u"speech/models/."_qs;
        QTest::newRow("a path ending in two dots: the folder above") << u"speech/models/.."_qs;
        QTest::newRow("a model folder that links elsewhere") << u"speech/models/fake-model"_qs;
    }

    void installDeletesNothingOutsideTheModelFolder()
    {
        QFETCH(QString, folder);
        // One file outside the speech folder, one of another model and one beside the models
        // folder: each would be lost if a different wrong folder were deleted.
        const QStringList kept{u"elsewhere/keep.txt"_qs, u"speech/models/other-model/tokens.txt"_qs,
                               u"speech/settings.json"_qs};
        for (const QString &name : kept) {
            QVERIFY(QDir().mkpath(QFileInfo(m_dir->filePath(name)).path()));
            QFile file(m_dir->filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write("keep"), 4);
        }
        // Elsewhere holds an older model of the same repository, as a moved model folder would.
        ModelManifest older = m_model.manifest;
        older.revision = u"84b478d541cdbf0c296a7ab5f1e20a6f8f998114"_qs;
        // With this marker the link's target looks like an older model of the program's own, the
        // kind of folder that is otherwise replaced without a word.
        QCOMPARE(ModelFolder::writeMarker(m_dir->filePath(u"elsewhere"_qs), older), 0);
        // The target comes first, the link second. The link is there in every row, though just the
        // last one downloads to it.
        QVERIFY(QFile::link(m_dir->filePath(u"elsewhere"_qs), m_dir->filePath(u"speech/models/fake-model"_qs)));
        // filePath() does not tidy the path, so the ending slash or dots reach the download as
        // written.
        m_folder = m_dir->filePath(folder);
        LoopbackHttpServer server;
        serveAll(server);

        QVERIFY(download(server.baseUrl()));
        for (const QString &name : kept)
            QVERIFY2(QFileInfo::exists(m_dir->filePath(name)), qPrintable(name));
        // The marker behind the link must survive as well as the kept file.
        QVERIFY(QFileInfo::exists(m_dir->filePath(u"elsewhere"_qs) + QLatin1Char('/') + QLatin1String(ModelFolder::markerName)));
    }

    // Behind a firewall the way out is the proxy of the environment (https_proxy), which every
    // download takes even when the application's own proxy setting says otherwise.
    void goesThroughTheProxyOfTheEnvironment()
    {
        // Stands in for the proxy and lives in this thread, so it answers while the running
        // download lets events through.
        QTcpServer proxy;
        QVERIFY(proxy.listen(QHostAddress::LocalHost, 0));
        QByteArray asked;
        connect(&proxy, &QTcpServer::newConnection, this, [&] {
            QTcpSocket *socket = proxy.nextPendingConnection();
            connect(socket, &QTcpSocket::readyRead, socket, [&asked, socket] {
                asked += socket->readAll();
                // The request may come in pieces; the blank line marks its end. The refusal then
                // ends the attempt without any connection to the outside.
                if (asked.contains("\r\n\r\n")) {
                    socket->write("HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n");
                    socket->disconnectFromHost();
                }
            });
        });
        // A null value means that the variable was not set, and the guard then unsets it again
        // instead of leaving it empty.
        const QByteArray before = qgetenv("https_proxy");
        const auto restore = qScopeGuard([&] {
            before.isNull() ? qunsetenv("https_proxy") : qputenv("https_proxy", before);
            QNetworkProxyFactory::setUseSystemConfiguration(true);
        });
        qputenv("https_proxy", "http://127.0.0.1:" + QByteArray::number(proxy.serverPort()));
        // Exceptions listed in these variables could let the request go past the proxy.
        qunsetenv("no_proxy");
        qunsetenv("NO_PROXY");
        // The application's own setting now ignores the environment, so the proxy is reached just
        // if the download looks there itself.
        QNetworkProxyFactory::setUseSystemConfiguration(false);

        // Names under .invalid are reserved and do not resolve. As the address is https, the proxy
        // is first asked for a tunnel to port 443.
        const auto error = download(QUrl(QStringLiteral("https://models.invalid")));
        QVERIFY(error);
        QVERIFY2(asked.startsWith("CONNECT models.invalid:443 "), asked.constData());
        QVERIFY2(DownloadProblem(*error).kind() == DownloadProblem::libraryUnreachable, qPrintable(error->description()));
        verifyAllOrNothing(false);
    }

    void cancelEndsTheDownload()
    {
        LoopbackHttpServer server;
        serveAll(server);
        const QString second = pathOf(m_model.manifest, QStringLiteral("decoder.int8.onnx"));
        const QByteArray body = m_model.content.value(QStringLiteral("decoder.int8.onnx"));
        // Stops after 1000 of 30000 bytes, so the file cannot be finished before the cancelling is
        // noticed.
        server.stallAfter(second, body, 1000);
        // Says yes once the decoder has been asked for, which puts the cancelling in the middle of
        // a transfer.
        const auto error = download(server.baseUrl(), {}, nullptr,
                                    [&] { return server.requestCount(second) > 0; });
        QVERIFY(error);
        QCOMPARE(error->domain, DownloadError::Domain::cancelled);
        verifyAllOrNothing(false);
    }

    void volumeRunsOutOfSpace()
    {
        // A small tmpfs of its own; only where this process may mount one.
        QTemporaryDir mountPoint;
        QProcess mount;
        // 128k is 131072 bytes, too little for the encoder's 200000, so the space runs out in the
        // first file.
        mount.start(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                              QStringLiteral("size=128k"), QStringLiteral("tmpfs"), mountPoint.path()});
        if (!mount.waitForFinished(20000) || mount.exitStatus() != QProcess::NormalExit || mount.exitCode() != 0)
            QSKIP("cannot mount a small tmpfs here");
        // Declared after the temporary folder, so it unmounts before that folder is deleted. The
        // -l lets go of the mount even if something still uses it.
        const auto unmount = qScopeGuard([&] {
            QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), mountPoint.path()});
        });
        // Moves the model folder from the test's usual place onto the small volume.
        m_folder = mountPoint.filePath(QStringLiteral("models/fake-model"));
        // Asked for a folder that does not exist yet, as it is before a first download.
        const auto available = DownloadProblem::availableSpace(m_folder);
        QVERIFY(available);
        QVERIFY(*available <= 128 * 1024);

        LoopbackHttpServer server;
        serveAll(server);
        const auto error = download(server.baseUrl());
        QVERIFY(error);
        // Compares the whole problem, not just its kind as the table of failures does.
        QCOMPARE(DownloadProblem(*error), DownloadProblem::make(DownloadProblem::diskFull));
        verifyAllOrNothing(false);
    }
};

WENDLOW_TEST_MAIN(ModelDownloadTest)
#include "tst_ModelDownload.moc"
