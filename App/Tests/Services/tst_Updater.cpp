// The updater against a loopback server: the feed's signature, the version rule, the address
// rules, and what each check tells the user.
#include "LoopbackHttpServer.h"
#include "Services/UpdateFeed.h"
#include "Services/Updater.h"
#include "Store/Defaults.h"
#include "Surfaces/Notice.h"
#include "Surfaces/NoticeView.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <openssl/evp.h>

#include <memory>

using Outcome = Updater::Outcome;
using Problem = UpdateFeed::Problem;
using OptionalProblem = std::optional<Problem>;

// Needed to keep the type in a QVariant, both for the data rows and for reading it back from a
// signal spy.
Q_DECLARE_METATYPE(Outcome)
Q_DECLARE_METATYPE(OptionalProblem)

namespace {

// A signing key of the test's own, as the makers of a release would hold it.
class SigningKey
{
public:
    // Makes a new random Ed25519 pair on each run, so no private key has to be kept in the source.
    SigningKey() : m_key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519")) {}
    // The object owns the key and frees it here, so an instance is used in place and not copied; a
    // copy would free the same key again.
    ~SigningKey() { EVP_PKEY_free(m_key); }

    // The raw public key is 32 bytes, which base64 turns into 44 characters. This is the form kept
    // in the defaults and given to UpdateFeed::read().
    QString publicBase64() const
    {
        QByteArray raw(32, '\0');
        // Passed in as the size of the buffer and set by the call to the number of bytes written.
        size_t length = size_t(raw.size());
        EVP_PKEY_get_raw_public_key(m_key, reinterpret_cast<unsigned char *>(raw.data()), &length);
        return QString::fromLatin1(raw.toBase64());
    }

    QByteArray sign(const QByteArray &message) const
    {
        // An Ed25519 signature is 64 bytes, whatever the length of the message.
        QByteArray signature(64, '\0');
        size_t length = size_t(signature.size());
        EVP_MD_CTX *context = EVP_MD_CTX_new();
        // No digest is named, because Ed25519 does its own hashing. For the same reason the
        // message is signed in one call and not fed in piece by piece.
        EVP_DigestSignInit(context, nullptr, nullptr, nullptr, m_key);
        EVP_DigestSign(context, reinterpret_cast<unsigned char *>(signature.data()), &length,
                       reinterpret_cast<const unsigned char *>(message.constData()), size_t(message.size()));
        EVP_MD_CTX_free(context);
        return signature;
    }

    // The whole feed document: the signature line, then the feed.
    QByteArray document(const QByteArray &feed) const { return sign(feed).toBase64() + '\n' + feed; }

private:
    EVP_PKEY *m_key;
};

// Puts both values into the JSON as they are, without escaping, so they must contain no quotes or
// backslashes. Rows with a bad version or page use it too, and get a well-formed feed with one
// wrong value.
QByteArray feed(const QString &version, const QString &page = QStringLiteral("https://wendlow.example/releases"))
{
    // The form of arg() with two values fills both places in one pass, so a percent sign and digit
    // inside the version would not be taken for a place to fill.
    return QStringLiteral("{\"version\": \"%1\", \"releasePage\": \"%2\"}").arg(version, page).toUtf8();
}

// An empty string stands for no notice at all, which lets a test compare silence the same way as a
// text.
QString noticeText()
{
    return Notice::current() ? Notice::current()->message() : QString();
}

} // namespace

class TestUpdater : public QObject
{
    Q_OBJECT

private:
    // One key for the whole run, so documents signed in a data function still match the public key
    // that the test function uses.
    SigningKey m_key;
    std::unique_ptr<LoopbackHttpServer> m_server;

    // Points the updater at this path on the loopback server and stores the public key that
    // matches m_key. Tests that need one setting bad or absent call this first and then overwrite
    // or remove it, before they make the Updater.
    void useServer(const QString &path)
    {
        Defaults::shared().setString(Updater::feedAddressKey, m_server->baseUrl().toString() + path);
        Defaults::shared().setString(Updater::publicKeyKey, m_key.publicBase64());
    }

    // Waits for the next checkFinished, so it suits checks that end later; one refused within the
    // call itself has already signalled and is read straight from the spy. A timeout returns
    // noAddress, which no row of checks_data() expects, so a check that hangs fails the
    // comparison.
    static Outcome finish(QSignalSpy &spy)
    {
        if (!spy.wait(10000))
            return Outcome::noAddress;
        return spy.last().at(0).value<Outcome>();
    }

private Q_SLOTS:
    void initTestCase()
    {
        Notice::setManualTicks(true);
        qRegisterMetaType<Outcome>();
    }

    // The settings outlast a test because the defaults are shared, so each test and each data row
    // starts by removing them.
    void init()
    {
        m_server = std::make_unique<LoopbackHttpServer>();
        Defaults::shared().remove(Updater::feedAddressKey);
        Defaults::shared().remove(Updater::publicKeyKey);
        Defaults::shared().remove(Updater::automaticChecksKey);
        // A loop and not a single click, in case closing one notice brings up another.
        while (Notice::current())
            Notice::current()->closeButton()->click();
    }

    // An empty second column means that the text is refused. Only digits in parts joined by dots
    // are accepted, and a single part is enough.
    void versions_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("parsed");
        QTest::addRow("three parts") << u"1.4.0"_qs << u"1.4.0"_qs;
        QTest::addRow("one part") << u"2"_qs << u"2"_qs;
        QTest::addRow("large numbers") << u"10.200.3000"_qs << u"10.200.3000"_qs;
        QTest::addRow("suffix") << u"1.4.0-beta"_qs << QString();
        QTest::addRow("leading v") << u"v1.4"_qs << QString();
        QTest::addRow("empty part") << u"1..4"_qs << QString();
        QTest::addRow("blank") << u" 1.4"_qs << QString();
        // In many regular expressions "$" also matches just before a final line break, so a
        // pattern that ends in it would let this text through.
        QTest::addRow("a final line break") << u"2.0\n"_qs << QString();
        QTest::addRow("empty") << QString() << QString();
        QTest::addRow("negative") << u"-1.0"_qs << QString();
    }

    void versions()
    {
        QFETCH(QString, text);
        QFETCH(QString, parsed);
        const auto version = UpdateFeed::parseVersion(text);
        // Parsing and printing again must give the same text; a refused version becomes an empty
        // string to match the table.
        QCOMPARE(version ? version->toString() : QString(), parsed);
    }

    // Compared as text, "0.10.0" would come before "0.9.0", because "1" sorts before "9". Part by
    // part as numbers, 10 is greater than 9.
    void versionsCompareAsNumbers()
    {
        const auto newer = *UpdateFeed::parseVersion(u"0.10.0"_qs);
        const auto older = *UpdateFeed::parseVersion(u"0.9.0"_qs);
        QVERIFY(UpdateFeed::compare(newer, older) > 0);
        QVERIFY(UpdateFeed::compare(older, newer) < 0);
        // Parts left out count as zero, so a feed saying "1.0" is no newer than an installed
        // "1.0.0".
        QCOMPARE(UpdateFeed::compare(*UpdateFeed::parseVersion(u"1.0"_qs), *UpdateFeed::parseVersion(u"1.0.0"_qs)), 0);
    }

    // Plain http is accepted only for this computer, where nothing crosses a network; elsewhere it
    // takes https with a host and no user name.
    void addresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("allowed");
        QTest::addRow("https") << u"https://updates.wendlow.example/feed"_qs << true;
        QTest::addRow("http to 127.0.0.1") << u"http://127.0.0.1:8080/feed"_qs << true;
        // The whole range that begins with 127 is loopback, not just its best-known address.
        QTest::addRow("http to 127.1.2.3") << u"http://127.1.2.3/feed"_qs << true;
        QTest::addRow("http to localhost") << u"http://localhost/feed"_qs << true;
        QTest::addRow("http to ::1") << u"http://[::1]:9/feed"_qs << true;
        QTest::addRow("http elsewhere") << u"http://updates.wendlow.example/feed"_qs << false;
        // Begins with "localhost" but names another host, so the whole host has to be compared and
        // not its start.
        QTest::addRow("http to a look-alike") << u"http://localhost.example/feed"_qs << false;
        QTest::addRow("file") << u"file:///etc/passwd"_qs << false;
        QTest::addRow("ftp") << u"ftp://updates.wendlow.example/feed"_qs << false;
        QTest::addRow("with a user") << u"https://me@updates.wendlow.example/feed"_qs << false;
        QTest::addRow("no host") << u"https:///feed"_qs << false;
        QTest::addRow("empty") << QString() << false;
    }

    void addresses()
    {
        QFETCH(QString, address);
        QFETCH(bool, allowed);
        // Strict mode leaves a malformed address invalid, where Qt's default mode would try to
        // repair it first.
        QCOMPARE(UpdateFeed::isAllowedAddress(QUrl(address, QUrl::StrictMode)), allowed);
    }

    // A redirect must not lose protection: from https only https will do, while local http may go
    // to https or stay local.
    void redirects_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("allowed");
        QTest::addRow("https to https") << u"https://a.example/f"_qs << u"https://b.example/f"_qs << true;
        // The target would be allowed as a feed address of its own, but not when reached from
        // https. The rule depends on both ends.
        QTest::addRow("https to local http") << u"https://a.example/f"_qs << u"http://127.0.0.1/f"_qs << false;
        QTest::addRow("https to http") << u"https://a.example/f"_qs << u"http://a.example/f"_qs << false;
        QTest::addRow("local http to https") << u"http://127.0.0.1/f"_qs << u"https://a.example/f"_qs << true;
        QTest::addRow("local http to local http") << u"http://127.0.0.1/f"_qs << u"http://localhost/g"_qs << true;
        QTest::addRow("local http to http") << u"http://127.0.0.1/f"_qs << u"http://a.example/f"_qs << false;
    }

    void redirects()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(bool, allowed);
        QCOMPARE(UpdateFeed::isAllowedRedirect(QUrl(from), QUrl(to)), allowed);
    }

    // An empty problem marks the one document that must be read in full. The rows on content are
    // signed with the right key, so the signature passes and the reader gets as far as the fault
    // being tested.
    void documents_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<QString>("key");
        QTest::addColumn<OptionalProblem>("problem");
        const QString key = m_key.publicBase64();
        const QByteArray good = m_key.document(feed(u"1.4.0"_qs));
        QTest::addRow("signed") << good << key << OptionalProblem();
        QByteArray changed = good;
        // Base64 has no dots, so this can change only the feed and leaves the signature line as it
        // was.
        changed.replace("1.4.0", "9.4.0");
        QTest::addRow("feed changed after signing") << changed << key << OptionalProblem(Problem::badSignature);
        // JSON ignores a trailing space but the signature does not: it covers each byte after the
        // first line.
        QTest::addRow("one byte added") << good + ' ' << key << OptionalProblem(Problem::badSignature);
        const SigningKey other;
        QTest::addRow("signed by another key") << other.document(feed(u"1.4.0"_qs)) << key << OptionalProblem(Problem::badSignature);
        QTest::addRow("no signature line") << feed(u"1.4.0"_qs) << key << OptionalProblem(Problem::notSigned);
        QTest::addRow("signature not base64") << QByteArray("not*base64\n") + feed(u"1.4.0"_qs) << key << OptionalProblem(Problem::notSigned);
        // Valid base64, but it decodes to 3 bytes and not 64. Such a line counts as no signature,
        // which is a different problem from a wrong one.
        QTest::addRow("short signature") << QByteArray("AAAA\n") + feed(u"1.4.0"_qs) << key << OptionalProblem(Problem::notSigned);
        QTest::addRow("no key") << good << QString() << OptionalProblem(Problem::noKey);
        // Also valid base64, one byte short of the 32 that a key needs.
        QTest::addRow("key of 31 bytes") << good << QString::fromLatin1(QByteArray(31, 'k').toBase64()) << OptionalProblem(Problem::badKey);
        QTest::addRow("signed garbage") << m_key.document("{not json") << key << OptionalProblem(Problem::malformed);
        QTest::addRow("signed array") << m_key.document("[1]") << key << OptionalProblem(Problem::malformed);
        // The text "2" is a valid version, the number 2 is not; the type is checked before the
        // value.
        QTest::addRow("version as a number") << m_key.document("{\"version\": 2, \"releasePage\": \"https://a.example\"}")
                                             << key << OptionalProblem(Problem::malformed);
        QTest::addRow("version with a suffix") << m_key.document(feed(u"1.4.0-rc1"_qs)) << key << OptionalProblem(Problem::badVersion);
        // A good signature does not excuse the address of the release page, which is checked
        // separately.
        QTest::addRow("release page over http") << m_key.document(feed(u"1.4.0"_qs, u"http://wendlow.example/r"_qs)) << key
                                                << OptionalProblem(Problem::badReleasePage);
        QTest::addRow("release page as javascript") << m_key.document(feed(u"1.4.0"_qs, u"javascript:alert(1)"_qs)) << key
                                                    << OptionalProblem(Problem::badReleasePage);
    }

    void documents()
    {
        QFETCH(QByteArray, document);
        QFETCH(QString, key);
        QFETCH(OptionalProblem, problem);
        // The result holds either a problem or a release. Each branch asks which one before
        // std::get, which throws when the other is held.
        const auto read = UpdateFeed::read(document, key);
        if (problem) {
            QVERIFY(std::holds_alternative<Problem>(read));
            QCOMPARE(std::get<Problem>(read), *problem);
        } else {
            QVERIFY(std::holds_alternative<UpdateFeed::Release>(read));
            QCOMPARE(std::get<UpdateFeed::Release>(read).versionText, u"1.4.0"_qs);
            QCOMPARE(std::get<UpdateFeed::Release>(read).releasePage, QUrl(u"https://wendlow.example/releases"_qs));
        }
    }

    // The versions are measured against 0.9.2, which checks() gives as the installed one. An older
    // release in the feed counts as up to date, so the user is not offered a step back.
    void checks_data()
    {
        QTest::addColumn<QString>("serve"); // what the server does
        QTest::addColumn<QString>("version");
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<QString>("notice");
        // Newer only when compared by number, since 10 is more than 9.
        QTest::addRow("newer") << u"body"_qs << u"0.10.0"_qs << Outcome::newer << Updater::newerText(u"0.10.0"_qs, u"0.9.2"_qs);
        QTest::addRow("same") << u"body"_qs << u"0.9.2"_qs << Outcome::upToDate << Updater::upToDateText(u"0.9.2"_qs);
        QTest::addRow("older") << u"body"_qs << u"0.9.1"_qs << Outcome::upToDate << Updater::upToDateText(u"0.9.2"_qs);
        QTest::addRow("bad signature") << u"tampered"_qs << u"1.0.0"_qs << Outcome::untrusted << Updater::untrustedText();
        QTest::addRow("truncated") << u"cut"_qs << u"1.0.0"_qs << Outcome::failed << Updater::failedText();
        // The added spaces would break the signature as well, yet the row expects a failed check
        // and not an untrusted one: the answer is given up before its signature counts.
        QTest::addRow("10 MB") << u"huge"_qs << u"1.0.0"_qs << Outcome::failed << Updater::failedText();
        // "missing" has no branch in checks(), so nothing is served at the path.
        QTest::addRow("404") << u"missing"_qs << u"1.0.0"_qs << Outcome::failed << Updater::failedText();
        QTest::addRow("stall") << u"stall"_qs << u"1.0.0"_qs << Outcome::failed << Updater::failedText();
        QTest::addRow("redirect to plain http") << u"redirect"_qs << u"1.0.0"_qs << Outcome::failed << Updater::failedText();
    }

    void checks()
    {
        QFETCH(QString, serve);
        QFETCH(QString, version);
        QFETCH(Outcome, outcome);
        QFETCH(QString, notice);
        const QString path = u"/feed.json"_qs;
        const QByteArray document = m_key.document(feed(version));
        if (serve == u"body"_qs) {
            m_server->serve(path, document);
        } else if (serve == u"tampered"_qs) {
            QByteArray tampered = document;
            // The JSON stays valid and the page still an https address, so the signature alone
            // gives the change away.
            tampered.replace("releases", "releasez");
            m_server->serve(path, tampered);
        } else if (serve == u"cut"_qs) {
            // Ten bytes short of the announced end: an answer that did not arrive whole is a
            // failure, not a bad signature.
            m_server->cutAfter(path, document, document.size() - 10);
        } else if (serve == u"huge"_qs) {
            m_server->serve(path, document + QByteArray(10 * 1024 * 1024, ' '));
        } else if (serve == u"stall"_qs) {
            m_server->stallAfter(path, document, 20);
        } else if (serve == u"redirect"_qs) {
            // The target lies in a range reserved for documentation, so no real server would be
            // reached even if the redirect were followed.
            m_server->redirect(path, u"http://198.51.100.7/feed.json"_qs);
        }
        useServer(path);
        // The short timeout ends the stalled row well within the 10 seconds that finish() waits.
        Updater updater(u"0.9.2"_qs, {.timeoutMs = 800});
        QSignalSpy finished(&updater, &Updater::checkFinished);
        updater.checkForUpdates();
        QCOMPARE(finish(finished), outcome);
        // The second argument tells whether the user asked for the check.
        QCOMPARE(finished.last().at(1).toBool(), true);
        QCOMPARE(noticeText(), notice);
        // Exactly one request in each row, so a failed check is not tried again by itself.
        QCOMPARE(m_server->requestCount(path), 1);
        if (outcome == Outcome::newer) {
            QVERIFY(Notice::current()->actionButton());
            QCOMPARE(Notice::current()->actionButton()->text(), Updater::releasePageLabel());
        }
        // Never "up to date" for a check that did not get a trusted answer.
        if (outcome != Outcome::upToDate)
            QVERIFY(!noticeText().contains(u"up to date"_qs));
    }

    // A background check speaks up only when there is something to install. With nothing served in
    // the last row the check fails, and that stays silent too.
    void backgroundChecksTellOnlyANewerVersion_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("found");
        QTest::addColumn<bool>("told");
        QTest::addRow("newer is told") << u"1.0.0"_qs << true << true;
        QTest::addRow("same is not") << u"0.9.2"_qs << true << false;
        QTest::addRow("a failure is not") << QString() << false << false;
    }

    void backgroundChecksTellOnlyANewerVersion()
    {
        QFETCH(QString, version);
        QFETCH(bool, found);
        QFETCH(bool, told);
        if (found)
            m_server->serve(u"/feed"_qs, m_key.document(feed(version)));
        useServer(u"/feed"_qs);
        Updater updater(u"0.9.2"_qs);
        QSignalSpy finished(&updater, &Updater::checkFinished);
        // Asked before start(), so it must have no effect; the same call after start() begins the
        // check.
        updater.checkForUpdatesInBackground();
        QVERIFY(!updater.isChecking()); // not started yet: nothing
        updater.start();
        updater.checkForUpdatesInBackground();
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished.last().at(1).toBool(), false);
        QCOMPARE(Notice::current() != nullptr, told);
    }

    void emptyAddressMakesNoConnection()
    {
        // Three spaces count as no address. Only the user's check shows a notice about it; the
        // background check before it does nothing visible.
        Defaults::shared().setString(Updater::feedAddressKey, u"   "_qs);
        Defaults::shared().setString(Updater::publicKeyKey, m_key.publicBase64());
        Updater updater(u"0.9.2"_qs);
        QVERIFY(!updater.hasAddress());
        updater.start();
        updater.checkForUpdatesInBackground();
        updater.checkForUpdates();
        QCOMPARE(noticeText(), Updater::noAddressText());
        QCOMPARE(updater.requestsMade(), 0);
        // The network object is not even created, so a count of zero requests is not merely a
        // request that failed early.
        QVERIFY(updater.findChildren<QNetworkAccessManager *>().isEmpty());
    }

    void noKeyFetchesNothing()
    {
        // A newer, correctly signed release is on offer, so the missing key is the only reason
        // left for refusing.
        m_server->serve(u"/feed"_qs, m_key.document(feed(u"1.0.0"_qs)));
        useServer(u"/feed"_qs);
        Defaults::shared().remove(Updater::publicKeyKey);
        Updater updater(u"0.9.2"_qs);
        QSignalSpy finished(&updater, &Updater::checkFinished);
        updater.checkForUpdates();
        // Read without waiting: the refusal is signalled inside checkForUpdates(), before it
        // returns.
        QCOMPARE(finished.last().at(0).value<Outcome>(), Outcome::untrusted);
        QCOMPARE(noticeText(), Updater::untrustedText());
        QCOMPARE(m_server->requestCount(u"/feed"_qs), 0);
    }

    // The address is judged before anything is sent, so the notice is there when the call returns,
    // and it differs from the one for a failed check.
    void unsafeAddressIsRefusedUnfetched()
    {
        Defaults::shared().setString(Updater::feedAddressKey, u"http://updates.wendlow.example/feed"_qs);
        Defaults::shared().setString(Updater::publicKeyKey, m_key.publicBase64());
        Updater updater(u"0.9.2"_qs);
        updater.checkForUpdates();
        QCOMPARE(noticeText(), Updater::unsafeAddressText());
        QCOMPARE(updater.requestsMade(), 0);
    }

    // A check refused before any request is a check without a request; a user's check that joins
    // a running one starts none of its own.
    void checksAndRequestsAreCountedApart_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("key");
        QTest::addColumn<bool>("joins");
        QTest::addColumn<int>("checks");
        QTest::addColumn<int>("requests");
        QTest::addRow("a served feed") << "served" << true << false << 1 << 1;
        QTest::addRow("the user joins a background check") << "served" << true << true << 1 << 1;
        QTest::addRow("an address that is not https") << "http" << true << false << 1 << 0;
        QTest::addRow("no public key") << "served" << false << false << 1 << 0;
        // Without an address not even a check is counted, although checkFinished is still emitted
        // once.
        QTest::addRow("no address") << "" << true << false << 0 << 0;
    }

    void checksAndRequestsAreCountedApart()
    {
        QFETCH(QString, address);
        QFETCH(bool, key);
        QFETCH(bool, joins);
        QFETCH(int, checks);
        QFETCH(int, requests);
        m_server->serve(u"/feed"_qs, m_key.document(feed(u"1.0.0"_qs)));
        // Sets both values right first; the lines below then spoil the one that the row is about.
        useServer(u"/feed"_qs);
        if (address == u"http")
            Defaults::shared().setString(Updater::feedAddressKey, u"http://updates.wendlow.example/feed"_qs);
        else if (address.isEmpty())
            Defaults::shared().remove(Updater::feedAddressKey);
        if (!key)
            Defaults::shared().remove(Updater::publicKeyKey);
        Updater updater(u"0.9.2"_qs);
        QSignalSpy finished(&updater, &Updater::checkFinished);
        updater.start();
        if (joins)
            updater.checkForUpdatesInBackground();
        updater.checkForUpdates();
        // Each row ends in exactly one signal, also where the user joins a running check and where
        // nothing was started.
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);
        QCOMPARE(updater.checksStarted(), checks);
        QCOMPARE(updater.requestsMade(), requests);
        // The server's own count must agree with the updater's, so a request cannot go uncounted.
        QCOMPARE(m_server->requestCount(u"/feed"_qs), requests);
    }

    void automaticChecksOffWaitForTheUser()
    {
        m_server->serve(u"/feed"_qs, m_key.document(feed(u"0.9.2"_qs)));
        useServer(u"/feed"_qs);
        Updater updater(u"0.9.2"_qs);
        // On unless switched off: init() has removed the setting, so this reads the value used
        // when none is stored.
        QVERIFY(updater.automaticallyChecksForUpdates());
        updater.setAutomaticallyChecksForUpdates(false);
        QVERIFY(!updater.automaticallyChecksForUpdates());

        // What a launch does.
        updater.start();
        if (updater.automaticallyChecksForUpdates())
            updater.checkForUpdatesInBackground();
        // That nothing was sent can be shown only by giving a request the time to arrive.
        QTest::qWait(300);
        QCOMPARE(m_server->requestCount(u"/feed"_qs), 0);

        QSignalSpy finished(&updater, &Updater::checkFinished);
        // The setting holds back automatic checks only; a user who asks still gets an answer.
        updater.checkForUpdates();
        QVERIFY(finished.wait(10000));
        QCOMPARE(m_server->requestCount(u"/feed"_qs), 1);
        QCOMPARE(updater.requestsMade(), 1);
    }

    // A feed dripped one byte at a time never leaves the server silent for long, so only the
    // deadline of the whole check ends it: the user is told that the check failed, a background
    // check tells nothing, and a user who asks during a background check is answered too.
    void aDrippingFeedEndsAtTheDeadline_data()
    {
        QTest::addColumn<bool>("background");
        QTest::addColumn<bool>("user");
        QTest::addRow("the user asks") << false << true;
        QTest::addRow("a background check") << true << false;
        QTest::addRow("the user asks during a background check") << true << true;
    }

    void aDrippingFeedEndsAtTheDeadline()
    {
        QFETCH(bool, background);
        QFETCH(bool, user);
        // The document has 160 bytes: 88 for the signature in base64, one line break and 71 for
        // the feed. Sent byte by byte, it is far from whole when the deadline of 1000 ms passes.
        m_server->drip(u"/feed"_qs, m_key.document(feed(u"1.0.0"_qs)), 200);
        useServer(u"/feed"_qs);
        Updater updater(u"0.9.2"_qs, {.deadlineMs = 1000});
        QSignalSpy finished(&updater, &Updater::checkFinished);
        updater.start();
        if (background) {
            updater.checkForUpdatesInBackground();
            // Waits until the server has the request, so that the user's check below joins one
            // that is truly running.
            QTRY_COMPARE(m_server->requestCount(u"/feed"_qs), 1);
        }
        if (user)
            updater.checkForUpdates();
        QVERIFY(finished.wait(20000));
        // One signal even when two callers asked, as they share a single check.
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.last().at(0).value<Outcome>(), Outcome::failed);
        // A background check that the user has joined counts as the user's from then on, so its
        // failure is told.
        QCOMPARE(finished.last().at(1).toBool(), user);
        QCOMPARE(noticeText(), user ? Updater::failedText() : QString());
        QVERIFY(!updater.isChecking());
        QCOMPARE(m_server->requestCount(u"/feed"_qs), 1);
    }

    // The user's request does not start over and is not dropped: it turns the running check into
    // one that reports.
    void askingDuringABackgroundCheckTellsItsResult()
    {
        // Stalls before the first byte, so the check can end only through the timeout of 500 ms.
        m_server->stallAfter(u"/feed"_qs, m_key.document(feed(u"0.9.2"_qs)), 0);
        useServer(u"/feed"_qs);
        Updater updater(u"0.9.2"_qs, {.timeoutMs = 500});
        QSignalSpy finished(&updater, &Updater::checkFinished);
        updater.start();
        updater.checkForUpdatesInBackground();
        updater.checkForUpdates();
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.last().at(1).toBool(), true);
        QCOMPARE(noticeText(), Updater::failedText());
        QCOMPARE(m_server->requestCount(u"/feed"_qs), 1);
    }
};

// The notices have push buttons, which are widgets and need a QApplication.
WENDLOW_TEST_MAIN_WITH(TestUpdater, QApplication)
#include "tst_Updater.moc"
