// What the user is told when a loopback model library answers, and then cuts the file off,
// corrupts it or sends more than it should: what happened, never a missing internet connection
// or a download that did not finish when it did.
#include "LoopbackHttpServer.h"
#include "SpeechKit/DownloadProblem.h"
#include "SpeechKit/ModelDownload.h"
#include "TestEnvironment.h"

#include <QCryptographicHash>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString fileName = QStringLiteral("encoder.int8.onnx");

// Fills the buffer with a fixed pattern, so each run has the same hash: index 0 gives 7, index 1
// gives 38, and index 9 wraps from 286 to 30.
QByteArray content()
{
    QByteArray data(100000, Qt::Uninitialized);
    for (qsizetype i = 0; i < data.size(); ++i)
        data[i] = char((i * 31 + 7) & 0xff);
    return data;
}

// Pins the size and SHA-256 of the intact bytes. The test then serves something else against this
// manifest.
ModelManifest manifestOf(const QByteArray &data)
{
    ModelManifest manifest;
    manifest.repository = QStringLiteral("someone/fake-model");
    manifest.revision = QStringLiteral("ed5d745623472f97cfc2e6c2916ee248798fc5a8");
    manifest.files.append({fileName, data.size(), QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex()});
    return manifest;
}

} // namespace

class TestDownloadFailures : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void eachFailureSaysWhatHappened_data()
    {
        QTest::addColumn<QString>("behaviour");
        QTest::addColumn<int>("kind");
        QTest::newRow("cut off half-way") << u"cut"_qs << int(DownloadProblem::connectionBroke);
        QTest::newRow("the pinned size with another hash") << u"corrupt"_qs << int(DownloadProblem::wrongFile);
        QTest::newRow("more than the pinned size") << u"overfill"_qs << int(DownloadProblem::wrongFile);
        QTest::newRow("less than the pinned size") << u"short"_qs << int(DownloadProblem::wrongFile);
        QTest::newRow("an endless stream") << u"endless"_qs << int(DownloadProblem::wrongFile);
    }

    void eachFailureSaysWhatHappened()
    {
        QFETCH(QString, behaviour);
        QFETCH(int, kind);
        const QByteArray data = content();
        const ModelManifest manifest = manifestOf(data);
        // The faulty answer is staged at this one path, built from the same manifest that run() is
        // given.
        const QString path = QStringLiteral("/%1/resolve/%2/%3").arg(manifest.repository, manifest.revision, fileName);
        LoopbackHttpServer library;
        if (behaviour == u"cut"_qs) {
            library.cutAfter(path, data, data.size() / 2);
        } else if (behaviour == u"corrupt"_qs) {
            // Flipping the lowest bit of byte 50,000 keeps the length at 100,000, so only the hash
            // can give the change away.
            QByteArray corrupted = data;
            corrupted[data.size() / 2] = char(corrupted.at(data.size() / 2) ^ 1);
            library.serve(path, corrupted);
        } else if (behaviour == u"overfill"_qs) {
            library.serve(path, data + data.left(1000));
        } else if (behaviour == u"short"_qs) {
            // A served body of 99,000 bytes counts as a wrong file, whereas the cut one, which
            // stops at 50,000, counts as a broken connection.
            library.serve(path, data.chopped(1000));
        } else {
            // Any behaviour not named above lands here, so a new row needs its own branch.
            library.endless(path, data.left(4096));
        }
        QTemporaryDir folder;
        ModelDownload::Options options;
        // Answering that the machine is not offline keeps its real connection out of the result.
        options.isOffline = [](const QUrl &) { return false; };
        const auto error = ModelDownload::run(library.baseUrl(), folder.filePath(u"fake-model"_qs), manifest, {}, {},
                                              options);
        // QVERIFY leaves the function on failure, so there is an error to dereference below.
        QVERIFY(error);
        const DownloadProblem problem(*error);
        QVERIFY2(int(problem.kind()) == kind, qPrintable(error->description()));
        const QString message = problem.message(u"Try Again"_qs);
        QCOMPARE(message, DownloadProblem::make(DownloadProblem::Kind(kind)).message(u"Try Again"_qs));
        // The comparison above takes both sides from the same wording, so a misleading text for
        // the kind would pass it. These checks look at the words themselves. The apostrophe must
        // be the curly one the messages use, or the second check could never fail.
        QVERIFY(!message.contains(u"internet"_qs));
        QVERIFY(!message.contains(u"didn’t finish"_qs));
    }
};

WENDLOW_TEST_MAIN(TestDownloadFailures)
#include "tst_DownloadFailures.moc"
