/*
 * Pins how a DownloadError, with any errors nested under it, becomes one kind of DownloadProblem,
 * and how that kind, its figures or file names and a button label become the text shown to the
 * user. Tables of rows drive most of the cases. The messages also draw on the shared Defaults for
 * the library's host and the support address, so a case that stores either one removes it again,
 * and the table of messages relies on finding neither stored. The remaining cases cover equality,
 * the decision whether a download fits, and the measuring of free space.
 */
#include "SpeechKit/DownloadProblem.h"
#include "SpeechKit/ModelLibrary.h"
#include "Store/Defaults.h"
#include "TestEnvironment.h"
#include "TextKit/SupportInfo.h"

#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>

namespace {

using Domain = DownloadError::Domain;

// The error stands alone unless an underlying one is passed, so a row built without it tests the
// domain and code by themselves.
DownloadError error(Domain domain, int code, std::shared_ptr<const DownloadError> underlying = {})
{
    return DownloadError::make(domain, code, {}, std::move(underlying));
}

// Wraps an error for use as the underlying one of another. Calls nest, so a chain reads from the
// outermost error to the deepest, as in error(a, 0, inner(b, 1, inner(c, 2))).
std::shared_ptr<const DownloadError> inner(Domain domain, int code, std::shared_ptr<const DownloadError> below = {})
{
    return std::make_shared<DownloadError>(error(domain, code, std::move(below)));
}

} // namespace

class DownloadProblemTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void classifies_data()
    {
        QTest::addColumn<DownloadError>("error");
        QTest::addColumn<int>("kind");
        // Keeps the kind column an int in each row. The type streamed must match the type given to
        // addColumn(), and the enum itself would not.
        const auto row = [](const char *name, const DownloadError &e, DownloadProblem::Kind kind) {
            QTest::newRow(name) << e << int(kind);
        };
        row("offline", error(Domain::offline, 0), DownloadProblem::noInternet);
        // A connection that breaks after it was made is kept apart from one that was never made:
        // this is connectionBroke, while a refused connection or a time-out is libraryUnreachable.
        row("connection lost", error(Domain::network, QNetworkReply::RemoteHostClosedError),
            DownloadProblem::connectionBroke);
        row("network access off", error(Domain::network, QNetworkReply::TemporaryNetworkFailureError),
            DownloadProblem::noInternet);
        row("host not found", error(Domain::network, QNetworkReply::HostNotFoundError),
            DownloadProblem::libraryUnreachable);
        row("connection refused", error(Domain::network, QNetworkReply::ConnectionRefusedError),
            DownloadProblem::libraryUnreachable);
        row("time-out", error(Domain::network, QNetworkReply::TimeoutError), DownloadProblem::libraryUnreachable);
        row("TLS failure", error(Domain::network, QNetworkReply::SslHandshakeFailedError),
            DownloadProblem::libraryUnreachable);
        row("proxy refused", error(Domain::network, QNetworkReply::ProxyConnectionRefusedError),
            DownloadProblem::libraryUnreachable);
        row("proxy failure", error(Domain::network, QNetworkReply::UnknownProxyError),
            DownloadProblem::libraryUnreachable);
        // The general network code counts as an unreachable library here. It does not fall through
        // to unknown.
        row("proxy denies the connection", error(Domain::network, QNetworkReply::UnknownNetworkError),
            DownloadProblem::libraryUnreachable);
        // A missing file, a refusal and a server failure share one kind: in each case the library
        // answered but did not hand over the file.
        row("not found", error(Domain::http, 404), DownloadProblem::fileNotInLibrary);
        row("refused", error(Domain::http, 403), DownloadProblem::fileNotInLibrary);
        row("the library's own failure", error(Domain::http, 503), DownloadProblem::fileNotInLibrary);
        // Failing to create or write the file is enough for diskFull, with no ENOSPC underneath.
        // The move failure further down shows that this does not hold for each code in the file
        // domain.
        row("cannot create file", error(Domain::file, DownloadError::cannotCreateFile), DownloadProblem::diskFull);
        row("cannot write file", error(Domain::file, DownloadError::cannotWriteToFile), DownloadProblem::diskFull);
        row("ENOSPC", error(Domain::posix, ENOSPC), DownloadProblem::diskFull);
        row("other errno", error(Domain::posix, EACCES), DownloadProblem::unknown);
        row("hash mismatch", error(Domain::verification, DownloadError::wrongHash), DownloadProblem::wrongFile);
        row("size mismatch", error(Domain::verification, DownloadError::wrongSize), DownloadProblem::wrongFile);
        row("copies placed by hand refused", DownloadError::refused(DownloadError::wrongHash, {u"tokens.txt"_qs}),
            DownloadProblem::refusedCopies);
        // Cancelling has no kind of its own. Alone it ends as unknown, and in the next row the
        // ENOSPC beneath it decides.
        row("cancelled", error(Domain::network, QNetworkReply::OperationCanceledError), DownloadProblem::unknown);
        row("cancelled over ENOSPC",
            error(Domain::network, QNetworkReply::OperationCanceledError, inner(Domain::posix, ENOSPC)),
            DownloadProblem::diskFull);
        // Neither outer error settles the kind, so the search has to go down two levels to reach
        // ENOSPC. Looking only at the first underlying error would give unknown.
        row("chain followed to its end",
            error(Domain::cancelled, 0, inner(Domain::verification, 1, inner(Domain::posix, ENOSPC))),
            DownloadProblem::diskFull);
        // EXDEV means a move between two file systems. Neither it nor the failed move has a kind,
        // so the chain runs out and the result is unknown.
        row("move failure over EXDEV",
            error(Domain::file, DownloadError::cannotMoveFile, inner(Domain::posix, EXDEV)), DownloadProblem::unknown);
        // The search stops at the first error that has a kind, starting from the outside. The
        // time-out therefore wins, although the ENOSPC below it would give diskFull.
        row("listed code wins over underlying",
            error(Domain::network, QNetworkReply::TimeoutError, inner(Domain::posix, ENOSPC)),
            DownloadProblem::libraryUnreachable);
    }

    void classifies()
    {
        QFETCH(DownloadError, error);
        QFETCH(int, kind);
        QCOMPARE(int(DownloadProblem(error).kind()), kind);
    }

    // Each row pairs a problem with a button label, and the expected text repeats that label,
    // which shows that message() puts it into the sentence. The plain literals become QStrings
    // read as UTF-8, so the curly quotes compare correctly.
    void messages_data()
    {
        QTest::addColumn<DownloadProblem>("problem");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("message");
        QTest::newRow("no internet") << DownloadProblem::make(DownloadProblem::noInternet) << "Download"
                                     << "Your computer isn’t connected to the internet. Connect, then click Download.";
        QTest::newRow("library unreachable")
            << DownloadProblem::make(DownloadProblem::libraryUnreachable) << "Try Again"
            << "Wendlow couldn’t reach the model library (huggingface.co). Some school and work networks block it. "
               "Try another network, such as a phone hotspot, then click Try Again.";
        QTest::newRow("file not in the library")
            << DownloadProblem::make(DownloadProblem::fileNotInLibrary) << "Try Again"
            << "The model library (huggingface.co) answered, but it doesn’t have the file Wendlow asked for. "
               "Click Try Again later, and if it keeps failing, email support@pardu.com.";
        QTest::newRow("connection broke off")
            << DownloadProblem::make(DownloadProblem::connectionBroke) << "Try Again"
            << "The connection to the model library (huggingface.co) broke off during the download. Click Try Again. "
               "If it keeps breaking off, try another network, such as a phone hotspot.";
        QTest::newRow("not the expected file")
            << DownloadProblem::make(DownloadProblem::wrongFile) << "Try Again"
            << "The model library (huggingface.co) sent a file that isn’t the one Wendlow expected, so Wendlow didn’t "
               "keep it. Click Try Again later, and if it keeps failing, email support@pardu.com.";
        QTest::newRow("disk full") << DownloadProblem::make(DownloadProblem::diskFull) << "Download"
                                   << "Your computer ran out of space during the download. Free up some space, then "
                                      "click Download.";
        // A gigabyte is 1,000,000,000 bytes here, not 1,073,741,824, which would turn these
        // figures into 3.3 and 0.9.
        QTest::newRow("not enough space")
            << DownloadProblem::makeNotEnoughSpace(3500000000, 1000000000) << "Try Again"
            << "This download needs about 3.5 GB free, and your computer has 1.0 GB. Free up some space, then click "
               "Try Again.";
        // The bytes before rounding choose the format: below ten gigabytes there is one decimal,
        // from ten on there is none. So 9,999,999,999 rounds up to 10.0 while exactly
        // 10,000,000,000 reads 10. The need is smaller than the free space in this row, so
        // makeNotEnoughSpace() only words the figures and leaves the decision to spaceCheck().
        QTest::newRow("just under ten gigabytes")
            << DownloadProblem::makeNotEnoughSpace(9999999999, 10000000000) << "Download"
            << "This download needs about 10.0 GB free, and your computer has 10 GB. Free up some space, then click "
               "Download.";
        // From ten gigabytes on, the need rounds up to a whole one, so 12.4 becomes 13. Zero free
        // space still shows its decimal.
        QTest::newRow("twelve gigabytes")
            << DownloadProblem::makeNotEnoughSpace(12400000000, 0) << "Download"
            << "This download needs about 13 GB free, and your computer has 0.0 GB. Free up some space, then click "
               "Download.";
        // The need rounds up and the free space down: a refusal never reads as two equal figures.
        QTest::newRow("one byte short of the speech model")
            << DownloadProblem::makeNotEnoughSpace(1000000000, 999999999) << "Try Again"
            << "This download needs about 1.0 GB free, and your computer has 0.9 GB. Free up some space, then click "
               "Try Again.";
        // One byte more than ten tenths makes eleven of them, so the need reads 1.1, while the
        // free space is exactly 1.0.
        QTest::newRow("one byte over a tenth")
            << DownloadProblem::makeNotEnoughSpace(1000000001, 1000000000) << "Try Again"
            << "This download needs about 1.1 GB free, and your computer has 1.0 GB. Free up some space, then click "
               "Try Again.";
        // The same 9,999,999,999 bytes that read 10.0 as a need read 9.9 as free space, because
        // free space is cut down to the tenth below.
        QTest::newRow("one byte short of ten gigabytes")
            << DownloadProblem::makeNotEnoughSpace(10000000000, 9999999999) << "Download"
            << "This download needs about 10 GB free, and your computer has 9.9 GB. Free up some space, then click "
               "Download.";
        // Copies placed by hand that failed their checks are named, so the user knows what to fetch again.
        QTest::newRow("one refused copy")
            << DownloadProblem(DownloadError::refused(DownloadError::wrongHash, {u"encoder.int8.onnx"_qs})) << "Download"
            << "“encoder.int8.onnx” didn’t match the expected file, so Wendlow removed it. Copy it in again from "
               "a good download, or click Download to have Wendlow download it.";
        // The refusal is wrapped in a SpeechFailure here, and its file names must still come
        // through. Several names also change the grammar to the plural and are joined by commas
        // with a final “and”. A wrong size is worded like a wrong hash.
        QTest::newRow("three refused copies, from a failed preparation")
            << DownloadProblem(SpeechFailure(SpeechError::downloadFailed,
                                             DownloadError::refused(DownloadError::wrongSize,
                                                                    {u"config.json"_qs, u"merges.txt"_qs, u"vocab.json"_qs})))
            << "Try Again"
            << "“config.json”, “merges.txt” and “vocab.json” didn’t match the expected files, so Wendlow removed them. "
               "Copy them in again from a good download, or click Try Again to have Wendlow download them.";
        QTest::newRow("unknown") << DownloadProblem::make(DownloadProblem::unknown) << "Download"
                                 << "The download didn’t finish. Click Download. If it keeps failing, email "
                                    "support@pardu.com.";
    }

    void messages()
    {
        QFETCH(DownloadProblem, problem);
        QFETCH(QString, button);
        QFETCH(QString, message);
        QCOMPARE(problem.message(button), message);
    }

    // Values are stored and read back within one case, so this also shows that a changed setting
    // takes effect on the next call, with no restart or cached copy in between.
    void hostAndSupportAddressAreSettings()
    {
        Defaults::shared().setString(QLatin1String(ModelLibrary::baseAddressKey), QStringLiteral("https://mirror.example.org/hub"));
        Defaults::shared().setString(SupportInfo::supportAddressKey, QStringLiteral("help@example.org"));
        // A failed check returns from the function at once. The guard still removes both keys
        // then, so later cases see the defaults.
        const auto restore = qScopeGuard([] {
            Defaults::shared().remove(QLatin1String(ModelLibrary::baseAddressKey));
            Defaults::shared().remove(SupportInfo::supportAddressKey);
        });
        // Only the host is shown: the scheme and the “/hub” path of the stored address are left
        // out. The brackets in the expected text make sure of that.
        QVERIFY(DownloadProblem::make(DownloadProblem::libraryUnreachable).message(QStringLiteral("Download"))
                    .contains(QStringLiteral("(mirror.example.org)")));
        QVERIFY(DownloadProblem::make(DownloadProblem::unknown).message(QStringLiteral("Download"))
                    .endsWith(QStringLiteral("email help@example.org.")));
        const QString notInLibrary = DownloadProblem::make(DownloadProblem::fileNotInLibrary).message(u"Download"_qs);
        QVERIFY(notInLibrary.contains(QStringLiteral("(mirror.example.org)")));
        QVERIFY(notInLibrary.endsWith(QStringLiteral("email help@example.org.")));
        // Plain HTTP to another machine is not an acceptable base: the default stands.
        Defaults::shared().setString(QLatin1String(ModelLibrary::baseAddressKey), QStringLiteral("http://mirror.example.org"));
        QCOMPARE(ModelLibrary::baseAddress(), QUrl(QStringLiteral("https://huggingface.co")));
        // Plain HTTP is accepted for the loopback address, and the port is kept. Tests against a
        // server on the same machine need this.
        Defaults::shared().setString(QLatin1String(ModelLibrary::baseAddressKey), QStringLiteral("http://127.0.0.1:8080"));
        QCOMPARE(ModelLibrary::baseAddress(), QUrl(QStringLiteral("http://127.0.0.1:8080")));
    }

    // The download messages name the same address as the About page and the support report:
    // one setting, one rule, so a stored value cannot add recipients or headers to a mail link.
    void theSupportAddressIsTheProgramsOne_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("named");
        QTest::newRow("one plain address") << SupportInfo::supportAddressKey << "help@example.org" << "help@example.org";
        // A value with anything added is dropped whole. It is not trimmed back to the address at
        // its start.
        QTest::newRow("an added recipient falls back")
            << SupportInfo::supportAddressKey << "help@example.org?cc=x@example.org" << "support@pardu.com";
        QTest::newRow("two addresses fall back") << SupportInfo::supportAddressKey << "a@example.org, b@example.org"
                                                 << "support@pardu.com";
        QTest::newRow("blank falls back") << SupportInfo::supportAddressKey << "  " << "support@pardu.com";
        // The value is a good address, but it is stored under another key, so the default must
        // still be named.
        QTest::newRow("the old key is not read") << "supportEmail" << "help@example.org" << "support@pardu.com";
    }

    void theSupportAddressIsTheProgramsOne()
    {
        QFETCH(QString, key);
        QFETCH(QString, stored);
        QFETCH(QString, named);
        Defaults::shared().setString(key, stored);
        // Removes the key that this row stored, whichever it is, so that the next row does not
        // inherit its address.
        const auto restore = qScopeGuard([key] { Defaults::shared().remove(key); });
        QCOMPARE(ModelLibrary::supportAddress(), named);
        // Compares the two functions directly, since the download messages and the rest of the
        // program must not drift apart even where both would give a plausible address.
        QCOMPARE(ModelLibrary::supportAddress(), SupportInfo::supportAddress());
        QCOMPARE(DownloadProblem::make(DownloadProblem::unknown).message(QStringLiteral("Download")),
                 QStringLiteral("The download didn’t finish. Click Download. If it keeps failing, email ") + named
                     + QLatin1Char('.'));
    }

    // Equality takes in the details as well as the kind: two refusals for space with different
    // needs differ, and so do refused copies with different names. Checks elsewhere that compare
    // whole problems depend on this.
    void equality()
    {
        QCOMPARE(DownloadProblem::makeNotEnoughSpace(1, 0), DownloadProblem::makeNotEnoughSpace(1, 0));
        QVERIFY(!(DownloadProblem::makeNotEnoughSpace(1, 0) == DownloadProblem::makeNotEnoughSpace(2, 0)));
        QVERIFY(!(DownloadProblem::make(DownloadProblem::diskFull) == DownloadProblem::make(DownloadProblem::unknown)));
        // The problem made from an error equals the one made from the names alone, so the reason
        // for the refusal, here a wrong hash, plays no part in the comparison.
        QCOMPARE(DownloadProblem(DownloadError::refused(DownloadError::wrongHash, {u"a.txt"_qs})),
                 DownloadProblem::makeRefusedCopies({u"a.txt"_qs}));
        QVERIFY(!(DownloadProblem::makeRefusedCopies({u"a.txt"_qs}) == DownloadProblem::makeRefusedCopies({u"b.txt"_qs})));
    }

    // The casts are needed because a row's types must match its columns exactly: a bare 1000000000
    // would be an int, and a bare number is not an optional. An empty optional stands for free
    // space that could not be found out.
    void spaceCheck_data()
    {
        QTest::addColumn<qint64>("needed");
        QTest::addColumn<std::optional<qint64>>("available");
        QTest::addColumn<bool>("refused");
        QTest::newRow("unknown space never blocks") << qint64(1000000000) << std::optional<qint64>() << false;
        QTest::newRow("exactly enough") << qint64(1000000000) << std::optional<qint64>(1000000000) << false;
        QTest::newRow("one byte short") << qint64(1000000000) << std::optional<qint64>(999999999) << true;
    }

    void spaceCheck()
    {
        QFETCH(qint64, needed);
        QFETCH(std::optional<qint64>, available);
        QFETCH(bool, refused);
        const auto problem = DownloadProblem::spaceCheck(needed, available);
        // A missing problem means that the download may go ahead. This check also protects the
        // dereference below, since a mismatch returns here.
        QCOMPARE(bool(problem), refused);
        if (refused)
            QCOMPARE(*problem, DownloadProblem::makeNotEnoughSpace(needed, *available));
    }

    // The nested folders do not exist, so availableSpace() must still give a figure for a path
    // before anything is created there, as happens ahead of a first download.
    void availableSpaceOfAFolderNotMadeYet()
    {
        QTemporaryDir dir;
        const auto here = DownloadProblem::availableSpace(dir.path());
        const auto below = DownloadProblem::availableSpace(dir.filePath(QStringLiteral("not/made/yet")));
        QVERIFY(here && below);
        QVERIFY(*here > 0);
        // Other programs may write to the disk between the two readings, so they need not be
        // equal. A difference below 67,108,864 bytes is allowed.
        QVERIFY(qAbs(*here - *below) < 64 * 1024 * 1024); // the same volume
    }
};

WENDLOW_TEST_MAIN(DownloadProblemTest)
#include "tst_DownloadProblem.moc"
