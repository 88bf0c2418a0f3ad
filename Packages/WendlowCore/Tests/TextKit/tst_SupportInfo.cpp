// The support report: its exact text, one fact per line, the mail link with its limit counted
// in user-perceived characters, the support address that nothing can widen, and the reading of
// the newest crash report from a real folder.
#include "Store/Defaults.h"
#include "TestEnvironment.h"
#include "TextKit/SupportInfo.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <QTextBoundaryFinder>
#include <QUrlQuery>

#include <sys/stat.h>

namespace {

// Fills the nine plain facts and leaves the last message, its date and the crash report unset, so
// a test adds just the optional parts it is about. The version has parentheses of its own, which
// the mail subject then wraps in another pair.
SupportInfo sample()
{
    SupportInfo info;
    info.appVersion = u"0.1.0 (172)"_qs;
    info.system = u"Debian GNU/Linux 12 (bookworm), Linux 6.1.0-18-amd64"_qs;
    info.processor = u"AMD Ryzen 7 5800U with Radeon Graphics"_qs;
    info.memory = u"16 GB"_qs;
    info.microphone = u"System default (Built-in Audio Analog Stereo)"_qs;
    info.speechModel = u"Parakeet V3, installed"_qs;
    info.cleanup = u"Not installed"_qs;
    info.microphonePermission = u"Allowed"_qs;
    info.accessibilityPermission = u"Off"_qs;
    return info;
}

// Counts the boundaries after the start, one per user-perceived character, until the finder
// reports -1 at the end. Going straight to Qt keeps the expected counts independent of the code
// under test.
qsizetype graphemes(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

// The body of a mail link as the mail program reads it.
QString bodyOf(const QUrl &link)
{
    // Line breaks in a mailto body are CRLF, while the report uses a bare LF; turning them back
    // lets the body be compared with text() directly.
    return QUrlQuery(link).queryItemValue(u"body"_qs, QUrl::FullyDecoded).replace(u"\r\n"_qs, u"\n"_qs);
}

// Writes a file with a chosen modification time, which is what newestCrash orders the reports by.
void touch(const QString &path, const QByteArray &content, const QDateTime &modified)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    // The data has to reach the file before the time is set; a buffered write on closing would
    // move the modification time to now.
    QVERIFY(file.flush());
    QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
}

} // namespace

// Most tests start from sample(), change one fact and read the result through text() or
// emailUrl(). The crash tests build a temporary folder with touch() and ask newestCrash() about
// it.
class TestSupportInfo : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function and each data row, so an address stored by one
    // supportAddress row cannot leak into a later test that expects the built-in one.
    void init() { Defaults::shared().remove(SupportInfo::supportAddressKey); }

    void goldenReport()
    {
        SupportInfo info = sample();
        info.lastMessage = u"AI cleanup made too many changes, so Wendlow typed your exact words instead."_qs;
        info.lastMessageDate = u"12/15/25 3:04 PM"_qs;
        // The empty second line must show up in the report as a line holding just the two-blank
        // indent, not vanish.
        info.crash = SupportInfo::CrashReport{u"Wendlow-2025-12-15-150405-4242.crash"_qs,
                                              {u"Wendlow crash report"_qs, QString(), u"Signal: 11 (SIGSEGV)"_qs}};
        QCOMPARE(info.text(), u"Wendlow 0.1.0 (172)\n"
                              "System: Debian GNU/Linux 12 (bookworm), Linux 6.1.0-18-amd64\n"
                              "Processor: AMD Ryzen 7 5800U with Radeon Graphics\n"
                              "Memory: 16 GB\n"
                              "Microphone: System default (Built-in Audio Analog Stereo)\n"
                              "Speech model: Parakeet V3, installed\n"
                              "AI cleanup: Not installed\n"
                              "Microphone permission: Allowed\n"
                              "Accessibility permission: Off\n"
                              "Last message (12/15/25 3:04 PM): AI cleanup made too many changes, so Wendlow typed "
                              "your exact words instead.\n"
                              "Newest crash report: Wendlow-2025-12-15-150405-4242.crash\n"
                              "  Wendlow crash report\n"
                              "  \n"
                              "  Signal: 11 (SIGSEGV)\n"
                              "\n"
                              "(Made by Wendlow's Copy Support Info. It never includes your dictated text, history, "
                              "vocabulary, or audio.)"_qs);
    }

    void optionalLines_data()
    {
        QTest::addColumn<std::optional<QString>>("message");
        QTest::addColumn<std::optional<QString>>("date");
        QTest::addColumn<QString>("line");
        // A date without a message is ignored: the line says none and shows no parentheses.
        QTest::addRow("no notice") << std::optional<QString>() << std::optional<QString>(u"12/15/25"_qs)
                                   << u"Last message: none"_qs;
        QTest::addRow("notice without a date") << std::optional<QString>(u"Copied."_qs) << std::optional<QString>()
                                               << u"Last message: Copied."_qs;
        QTest::addRow("notice with a date") << std::optional<QString>(u"Copied."_qs)
                                            << std::optional<QString>(u"12/15/25 3:04 PM"_qs)
                                            << u"Last message (12/15/25 3:04 PM): Copied."_qs;
    }

    void optionalLines()
    {
        QFETCH(std::optional<QString>, message);
        QFETCH(std::optional<QString>, date);
        QFETCH(QString, line);
        SupportInfo info = sample();
        info.lastMessage = message;
        info.lastMessageDate = date;
        const QStringList lines = info.text().split(u'\n');
        QCOMPARE(lines.at(9), line);
        QCOMPARE(lines.at(10), u"Crash reports: none found"_qs);
    }

    void everyFactStaysOnItsLine()
    {
        SupportInfo info = sample();
        info.microphone = u"USB\nMic"_qs;
        // Each breaking character becomes one blank, so CRLF leaves two blanks between "first" and
        // "second", while the Unicode separators and the tab leave one each.
        info.lastMessage = u"first\r\nsecond\u2028third\u2029fourth\tfifth"_qs;
        info.crash = SupportInfo::CrashReport{u"Wendlow-a.crash"_qs, {u"line one\r"_qs, u"tab\there"_qs}};
        const QStringList lines = info.text().split(u'\n');
        // Nine lines up to the permissions, the last message, the crash file name, its two lines,
        // a blank line and the closing note make 15. A break left inside any value would raise the
        // count.
        QCOMPARE(lines.size(), 15);
        QCOMPARE(lines.at(4), u"Microphone: USB Mic"_qs);
        QCOMPARE(lines.at(9), u"Last message: first  second third fourth fifth"_qs);
        QCOMPARE(lines.at(11), u"  line one "_qs);
        QCOMPARE(lines.at(12), u"  tab here"_qs);
        QVERIFY(!info.text().contains(u'\r'));
    }

    // The limit counts what the user sees as one character: an accent or a skin-tone emoji is
    // one, however many UTF-16 units it takes, and a cut never splits one.
    void mailBodyLimit_data()
    {
        QTest::addColumn<QString>("filler");
        QTest::addColumn<int>("extra");
        QTest::addColumn<bool>("cut");
        // The accent filler takes two UTF-16 units per character and the emoji filler four, so a
        // limit counted in units would cut these reports although they fit.
        QTest::addRow("exactly the limit, accents") << u"e\u0301"_qs << 0 << false;
        QTest::addRow("one over, accents") << u"e\u0301"_qs << 1 << true;
        QTest::addRow("exactly the limit, emoji") << u"\U0001F44D\U0001F3FD"_qs << 0 << false;
        QTest::addRow("one over, emoji") << u"\U0001F44D\U0001F3FD"_qs << 1 << true;
        QTest::addRow("one under") << u"a"_qs << -1 << false;
    }

    void mailBodyLimit()
    {
        QFETCH(QString, filler);
        QFETCH(int, extra);
        QFETCH(bool, cut);
        constexpr qsizetype limit = 1800;
        SupportInfo info = sample();
        const qsizetype base = graphemes(info.text());
        // The filler brings the report to exactly limit + extra characters: with extra = 1 that is
        // base + (1800 - base + 1) = 1801. It goes into the microphone line, in the middle of the
        // report, so the one-over rows lose the last character of the closing note.
        info.microphone += filler.repeated(limit - base + extra);
        QCOMPARE(graphemes(info.text()), limit + extra);

        const auto link = info.emailUrl(limit);
        QVERIFY(link);
        QCOMPARE(link->scheme(), u"mailto"_qs);
        QCOMPARE(link->path(), SupportInfo::builtInSupportAddress);
        QCOMPARE(QUrlQuery(*link).queryItemValue(u"subject"_qs, QUrl::FullyDecoded), u"Wendlow support (0.1.0 (172))"_qs);
        const QString body = bodyOf(*link);
        QVERIFY(body.startsWith(SupportInfo::bodyLeadIn()));
        const QString report = body.mid(SupportInfo::bodyLeadIn().size());
        if (cut) {
            QVERIFY(report.endsWith(SupportInfo::cutNote()));
            const QString kept = report.chopped(SupportInfo::cutNote().size());
            // The limit covers the report alone; the lead-in and the cut note come on top of it.
            QCOMPARE(graphemes(kept), limit);
            QVERIFY(info.text().startsWith(kept));
            // The boundary is looked up in the full report, since the kept part on its own would
            // always end on one.
            QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, info.text());
            clusters.setPosition(kept.size());
            QVERIFY(clusters.isAtBoundary());
        } else {
            QCOMPARE(report, info.text());
        }
    }

    void aCutNeverSplitsACharacter()
    {
        const QString thumb = u"\U0001F44D\U0001F3FD"_qs;
        SupportInfo info = sample();
        info.microphone = thumb.repeated(100);
        const qsizetype before = graphemes(info.text().left(info.text().indexOf(thumb)));
        // Here the cut falls among the emoji: 51 characters past the start of the value must keep
        // 51 whole thumbs. Counted in units of four per thumb, 51 would end inside the thirteenth.
        const auto link = info.emailUrl(before + 51);
        QVERIFY(link);
        // Taking off the lead-in in front and the cut note behind leaves the kept report, which is
        // right only because this limit is sure to cut.
        const QString kept = bodyOf(*link).mid(SupportInfo::bodyLeadIn().size()).chopped(SupportInfo::cutNote().size());
        QVERIFY(kept.endsWith(u"Microphone: "_qs + thumb.repeated(51)));
    }

    // "&", "=", "+" and "#" in a value are text, not parts of the link.
    void reportCharactersStayText()
    {
        SupportInfo info = sample();
        info.microphone = u"Mic & more = 1+1 #2 ?x"_qs;
        const auto link = info.emailUrl(1800);
        QVERIFY(link);
        const QUrlQuery query(*link);
        // Subject and body are the two items; an unescaped "&" in the microphone name would start
        // a third.
        QCOMPARE(query.queryItems().size(), 2);
        QVERIFY(bodyOf(*link).contains(u"Microphone: Mic & more = 1+1 #2 ?x"_qs));
        // Some mail programs read a bare plus sign as a blank, so the one in "1+1" has to be
        // percent-encoded in the link.
        QVERIFY(!link->toEncoded().contains("+1"));
    }

    void supportAddress_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("accepted");
        QTest::addRow("plain") << u"help@example.org"_qs << true;
        QTest::addRow("plus and dots") << u"first.last+wendlow@mail.example.co.uk"_qs << true;
        QTest::addRow("empty") << QString() << false;
        QTest::addRow("a second recipient") << u"help@example.org,boss@example.org"_qs << false;
        QTest::addRow("a second recipient after a semicolon") << u"help@example.org;boss@example.org"_qs << false;
        QTest::addRow("carbon copy") << u"help@example.org?cc=boss@example.org"_qs << false;
        QTest::addRow("attachment") << u"help@example.org&attach=/etc/passwd"_qs << false;
        QTest::addRow("fragment") << u"help@example.org#x"_qs << false;
        // Decoding would turn %3F into a question mark and so start a query, which is why a
        // percent sign is refused as well.
        QTest::addRow("encoded question mark") << u"help@example.org%3Fcc=x"_qs << false;
        QTest::addRow("blank") << u"help @example.org"_qs << false;
        QTest::addRow("line break") << u"help@example.org\nBcc: x@example.org"_qs << false;
        // The address must match to its very end. In a regular expression, $ also matches just
        // before a final line break and would let this one through.
        QTest::addRow("a final line break") << u"a@b.example\n"_qs << false;
        QTest::addRow("two at signs") << u"a@b@example.org"_qs << false;
        QTest::addRow("no domain") << u"help@"_qs << false;
        QTest::addRow("angle brackets") << u"Help <help@example.org>"_qs << false;
    }

    void supportAddress()
    {
        QFETCH(QString, stored);
        QFETCH(bool, accepted);
        Defaults::shared().setString(SupportInfo::supportAddressKey, stored);
        // A refused address is not repaired or shortened; the built-in one takes its place as a
        // whole.
        const QString expected = accepted ? stored : SupportInfo::builtInSupportAddress;
        QCOMPARE(SupportInfo::supportAddress(), expected);
        const auto link = sample().emailUrl(1800);
        QVERIFY(link);
        // Comparing the whole decoded path shows that the link goes to this one address, and the
        // item count below that the stored value added no field.
        QCOMPARE(link->path(QUrl::FullyDecoded), expected);
        QCOMPARE(QUrlQuery(*link).queryItems().size(), 2);
    }

    void newestCrash_data()
    {
        // The test splits each entry at its colons, so neither a name nor its content may contain
        // one; line breaks in the content are fine.
        QTest::addColumn<QStringList>("files");  // name:content:age in seconds, newest = smallest age
        QTest::addColumn<int>("lines");
        QTest::addColumn<QString>("chosen");     // empty: none
        QTest::addColumn<QStringList>("firstLines");
        QTest::addRow("newest qualifying")
            << QStringList{u"Wendlow-a.ips:old:300"_qs, u"Wendlow-b.crash:new\nsecond:100"_qs} << 20
            << u"Wendlow-b.crash"_qs << QStringList{u"new"_qs, u"second"_qs};
        // The files that must not qualify are 1 to 5 seconds old and the valid one 600, so a
        // looser match on the prefix, its case or the extension would pick a wrong, newer file.
        QTest::addRow("names and extensions are exact")
            << QStringList{u"wendlow-lower.crash:x:1"_qs, u"Wendlow-caps.IPS:x:2"_qs, u"Wendlow-text.txt:x:3"_qs,
                           u"WendlowNoDot:x:4"_qs, u"Other.crash:x:5"_qs, u"Wendlow-ok.ips:ok:600"_qs}
            << 20 << u"Wendlow-ok.ips"_qs << QStringList{u"ok"_qs};
        QTest::addRow("nothing qualifies") << QStringList{u"wendlow.crash:x:1"_qs} << 20 << QString() << QStringList();
        QTest::addRow("five lines give five")
            << QStringList{u"Wendlow-5.crash:1\n2\n3\n4\n5:1"_qs} << 20 << u"Wendlow-5.crash"_qs
            << QStringList{u"1"_qs, u"2"_qs, u"3"_qs, u"4"_qs, u"5"_qs};
        QTest::addRow("empty first lines are kept")
            << QStringList{u"Wendlow-e.crash:\n\nthird:1"_qs} << 20 << u"Wendlow-e.crash"_qs
            << QStringList{QString(), QString(), u"third"_qs};
        QTest::addRow("only the first lines")
            << QStringList{u"Wendlow-l.crash:1\n2\n3:1"_qs} << 2 << u"Wendlow-l.crash"_qs
            << QStringList{u"1"_qs, u"2"_qs};
        // Asking for no lines still reports the file by name, with an empty list; that differs
        // from finding no crash.
        QTest::addRow("zero lines") << QStringList{u"Wendlow-z.crash:1\n2:1"_qs} << 0 << u"Wendlow-z.crash"_qs
                                    << QStringList();
        // The newest report decides alone: when it cannot be read as UTF-8 the answer is none, and
        // the older readable one is not used instead.
        QTest::addRow("newest not UTF-8, older readable")
            << QStringList{u"Wendlow-old.crash:fine:500"_qs, u"Wendlow-bad.crash:<invalid>:1"_qs} << 20 << QString()
            << QStringList();
    }

    void newestCrash()
    {
        QFETCH(QStringList, files);
        QFETCH(int, lines);
        QFETCH(QString, chosen);
        QFETCH(QStringList, firstLines);
        QTemporaryDir folder;
        // Taken once for the row, so the gaps between the files are exactly the ages given.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        for (const QString &file : files) {
            const QStringList parts = file.split(u':');
            QByteArray content = parts.at(1).toUtf8();
            if (parts.at(1) == u"<invalid>")
                content = QByteArray("\xff\xfe\x00", 3);
            touch(folder.filePath(parts.at(0)), content, now.addSecs(-parts.at(2).toInt()));
        }
        const auto crash = SupportInfo::newestCrash(folder.path(), lines);
        if (chosen.isEmpty()) {
            // Returning here keeps the checks below from reading an empty optional.
            QCOMPARE(crash, std::nullopt);
            return;
        }
        QVERIFY(crash);
        QCOMPARE(crash->fileName, chosen);
        QCOMPARE(crash->firstLines, firstLines);
    }

    void equalDatesChooseTheFirstListed()
    {
        QTemporaryDir folder;
        const QDateTime when = QDateTime::currentDateTimeUtc().addSecs(-60);
        for (const char *name : {"Wendlow-1.crash", "Wendlow-2.crash", "Wendlow-3.ips"})
            touch(folder.filePath(QString::fromLatin1(name)), QByteArray(name), when);
        // Unsorted order depends on the file system, so the expected name is read from the folder
        // and not written into the test. For equal times the first file listed must win.
        const QStringList listed = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted);
        const auto crash = SupportInfo::newestCrash(folder.path(), 20);
        QVERIFY(crash);
        QCOMPARE(crash->fileName, listed.first());
    }

    void unreadableFolderOrNewestNotAFile()
    {
        QCOMPARE(SupportInfo::newestCrash(u"/nonexistent/Crash Reports"_qs, 20), std::nullopt);
        QTemporaryFile plain;
        QVERIFY(plain.open());
        // A path to a regular file instead of a folder gives none, just like a path that does not
        // exist.
        QCOMPARE(SupportInfo::newestCrash(plain.fileName(), 20), std::nullopt);
        // A FIFO under a report's name is never opened, so nothing waits for a writer.
        QTemporaryDir folder;
        // This readable report is an hour old and the FIFO is newer. The expected result is still
        // none, so a newest entry that is not a regular file also does not fall back to an older
        // one.
        touch(folder.filePath(u"Wendlow-old.crash"_qs), "old", QDateTime::currentDateTimeUtc().addSecs(-3600));
        QCOMPARE(::mkfifo(QFile::encodeName(folder.filePath(u"Wendlow-fifo.crash"_qs)).constData(), 0600), 0);
        QCOMPARE(SupportInfo::newestCrash(folder.path(), 20), std::nullopt);
    }

    void longReportIsReadInWholeLines()
    {
        QTemporaryDir folder;
        QByteArray content = "first line\n";
        // Adds lines of 81 bytes (40 two-byte letters and a line break) until the file is larger
        // than the read limit. A read that stops there can end between the two bytes of a letter,
        // which is not valid UTF-8, and the report must be found all the same.
        while (content.size() <= SupportInfo::crashReadLimit)
            content += QByteArray("\xc3\xa9", 2).repeated(40) + '\n';
        touch(folder.filePath(u"Wendlow-big.crash"_qs), content, QDateTime::currentDateTimeUtc());
        const auto crash = SupportInfo::newestCrash(folder.path(), 3);
        QVERIFY(crash);
        QCOMPARE(crash->firstLines.first(), u"first line"_qs);
        // The 80 bytes have to come back as 40 letters, which shows that the lines are decoded as
        // UTF-8.
        QCOMPARE(crash->firstLines.at(1), u"\u00e9"_qs.repeated(40));
    }
};

WENDLOW_TEST_MAIN(TestSupportInfo)
#include "tst_SupportInfo.moc"
