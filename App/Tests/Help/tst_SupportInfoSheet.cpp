// The support information on the test desktop: what the collector reads from the real system,
// that nothing dictated, named or fixed reaches the report or the mail link, the sheet's copy to
// the real clipboard, the mail link captured with its limits, the advice when no mail program
// opens, and a real crash in a child process whose report the next collection shows.
#include "Session/DictationNotices.h"
#include "SessionFixture.h"

#include "CaptureKit/Microphones.h"
#include "CleanupKit/CleanupModelFiles.h"
#include "Help/CopySupportInfoButton.h"
#include "Help/CrashHandler.h"
#include "Help/SupportInfoCollector.h"
#include "Help/SupportInfoSheet.h"
#include "InsertKit/Inserter.h"
#include "Services/Permissions.h"
#include "Session/DictationSession.h"
#include "Store/Defaults.h"
#include "Store/Dictation.h"
#include "Store/ExactFix.h"
#include "Store/ModelContext.h"
#include "Store/NameTerm.h"
#include "Surfaces/LastNotice.h"
#include "Surfaces/Notice.h"
#include "TestEnvironment.h"
#include "TextKit/AppVersion.h"
#include "TextKit/CleanupGuard.h"
#include "TextKit/Graphemes.h"
#include "ToolTipText.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <thread>

#include <dlfcn.h>
#include <unistd.h>

namespace {

// Runs as one of two programs: called with "--crash-child" it dies on purpose, otherwise it runs
// the tests below, the last of which starts it again as that child. The tests set up the
// computer's state through the last notice, the chosen microphone, the store or a crash report,
// have the collector turn it into a SupportInfo, and compare that with the sheet, the clipboard
// and the mail link. Notices, microphone choice and clipboard are shared by the whole process, so
// init() clears the first two before a test and the tests that read the clipboard empty it
// themselves.
constexpr int longWait = 20000;
// Digits, so that the cleanup guard's refusal names it as the number it dropped.
const QString marker = u"4815162342"_qs;

QString decodedBody(const QUrl &link)
{
    // FullyDecoded undoes the percent escapes, and line ends go from CRLF, as a mail link carries
    // them, back to the bare LF of the report, so the result can be compared with
    // SupportInfo::text().
    return QUrlQuery(link).queryItemValue(u"body"_qs, QUrl::FullyDecoded).replace(u"\r\n"_qs, u"\n"_qs);
}

// Fixed values in place of collected ones, so the report's length and the mail's subject are the
// same on any computer. The last message and the crash stay unset; a test adds what it needs.
SupportInfo sample()
{
    SupportInfo info;
    info.appVersion = u"0.1.0 (7)"_qs;
    info.system = u"Debian GNU/Linux 12 (bookworm), Linux 6.1.0"_qs;
    info.processor = u"Test CPU"_qs;
    info.memory = u"16 GB"_qs;
    info.microphone = u"System default (Test Mic)"_qs;
    info.speechModel = u"Parakeet V3, installed"_qs;
    info.cleanup = u"Not installed"_qs;
    info.microphonePermission = u"Allowed"_qs;
    info.accessibilityPermission = u"Allowed"_qs;
    return info;
}

// Starts loading a library whose constructor never returns, and comes back once it runs: from
// then on another thread holds the dynamic loader's lock.
void holdTheLoaderInAnotherThread()
{
    // The pipe is how the library tells that its constructor is running: it finds the number of
    // the write end in the environment, which therefore has to be set before the thread starts.
    int ready[2];
    if (::pipe(ready) != 0)
        std::abort();
    qputenv("BLOCKING_LOAD_FD", QByteArray::number(ready[1]));
    // Detached because dlopen does not come back: the thread could not be joined, and destroying a
    // joinable std::thread would end the program with the wrong signal.
    std::thread([] { ::dlopen(BLOCKING_LOAD, RTLD_NOW); }).detach();
    char byte = 0;
    // Blocks until the constructor has written its byte. If that fails, the abort gives signal 6
    // where the test expects 11, so a loader that was not held cannot pass for one that was.
    if (::read(ready[0], &byte, 1) != 1)
        std::abort();
}

// What the child process does: dies the way it is told, with the crash handler installed.
[[noreturn]] void crashAs(const char *how)
{
    // Has to come before the branches, or the process would die without leaving a report.
    CrashHandler::install();
    if (qstrcmp(how, "abort") == 0)
        std::abort();
    // This branch only prepares: it goes on to the same bad write as "fault", which has no branch
    // of its own.
    if (qstrcmp(how, "loader") == 0)
        holdTheLoaderInAnotherThread();
    // Volatile keeps the compiler from seeing a constant null address, which it could turn into
    // another trap or drop. The write to address 0 then raises SIGSEGV.
    volatile std::uintptr_t address = 0;
    *reinterpret_cast<volatile int *>(address) = 1;
    // Reached only if the write did not kill the process. It keeps the promise of noreturn, and
    // its signal 6 fails the rows that expect 11.
    std::abort();
}

} // namespace

// One object serves the whole run, and QTest calls the private slots in the order they are
// declared. The permissions are made once in initTestCase(); the caught mails are emptied by
// init() before a test function or data row.
class TestSupportInfoSheet : public QObject
{
    Q_OBJECT

    std::unique_ptr<Permissions> m_permissions;
    // The mail links opened since init(), oldest first.
    QList<QUrl> m_mails;

public Q_SLOTS:
    // Called by name through QDesktopServices, so it has to be a slot that takes a QUrl. It is
    // public because QTest would take a private slot for a test.
    void mailOpened(const QUrl &url) { m_mails << url; }

private Q_SLOTS:
    void initTestCase()
    {
        Notice::setManualTicks(true);
        // The reading is fixed, so the tests can expect "Allowed" for the microphone and "Off" for
        // accessibility whatever the desktop grants.
        m_permissions = std::make_unique<Permissions>(
            [] { return Permissions::Reading{Permissions::Microphone::granted, false, true}; });
        m_permissions->refresh();
        // The reading may arrive after refresh() has returned; the tests need it in place before
        // they collect.
        QTRY_VERIFY(m_permissions->hasReading());
    }

    void init()
    {
        m_mails.clear();
        // From here a mailto link opened by the sheet lands in m_mails instead of starting a mail
        // program.
        QDesktopServices::setUrlHandler(u"mailto"_qs, this, "mailOpened");
        // Text and date together make up a notice, so both go; tests that expect no last message
        // rely on it.
        Defaults::shared().remove(QString::fromLatin1(LastNotice::textKey));
        Defaults::shared().remove(QString::fromLatin1(LastNotice::dateKey));
        Microphones::setChosen(std::nullopt);
    }

    // The handler points at this object. Unsetting it again after the test that has already done
    // so changes nothing.
    void cleanup() { QDesktopServices::unsetUrlHandler(u"mailto"_qs); }

    void theCollectorReadsThisComputer()
    {
        const SupportInfo info = SupportInfoCollector::current(*m_permissions);
        const AppVersion version = AppVersion::current();
        QCOMPARE(info.appVersion, version.version + u" ("_qs + version.build + u')');
        QVERIFY(info.system.startsWith(QSysInfo::prettyProductName() + u", Linux "_qs));
        QVERIFY(!info.processor.isEmpty());
        QVERIFY(info.memory.endsWith(u" GB"_qs));
        // The default microphone depends on the desktop, and there may be none, so the expected
        // text is built from the same query.
        QCOMPARE(info.microphone, u"System default ("_qs + Microphones::systemDefaultName().value_or(u"none found"_qs) + u')');
        QCOMPARE(info.speechModel, u"Parakeet V3, not installed"_qs);
        // Which of the two it is depends on how much memory the computer running the test has.
        QVERIFY(info.cleanup == u"Not installed"_qs || info.cleanup == QString::fromLatin1(CleanupModelFiles::notEnoughMemory));
        QCOMPARE(info.microphonePermission, u"Allowed"_qs);
        QCOMPARE(info.accessibilityPermission, u"Off"_qs);
        QCOMPARE(info.lastMessage, std::nullopt);
        // Holds because the test that leaves crash reports behind is declared last and so runs
        // after this one.
        QCOMPARE(info.crash, std::nullopt);
    }

    void aMicrophoneThatIsNotConnectedReadsAsTheDefault()
    {
        Microphones::setChosen(u"no.such.source"_qs);
        const QString defaultName = Microphones::systemDefaultName().value_or(u"none found"_qs);
        QCOMPARE(SupportInfoCollector::current(*m_permissions).microphone, u"System default ("_qs + defaultName + u')');
        const QList<Microphone> connected = Microphones::connected();
        // On a desktop without microphones only the fallback above can be checked.
        if (connected.isEmpty())
            return;
        Microphones::setChosen(connected.last().id);
        // A chosen microphone that is connected shows its bare name, without "System default"
        // around it.
        QCOMPARE(SupportInfoCollector::current(*m_permissions).microphone, connected.last().name);
    }

    void theLastNotice()
    {
        LastNotice::record(u"Copied to clipboard."_qs);
        const SupportInfo info = SupportInfoCollector::current(*m_permissions);
        QCOMPARE(info.lastMessage, std::optional<QString>(u"Copied to clipboard."_qs));
        QVERIFY(info.lastMessageDate && !info.lastMessageDate->isEmpty());
        // A date of another type counts as no notice at all.
        Defaults::shared().setString(QString::fromLatin1(LastNotice::dateKey), u"yesterday"_qs);
        const SupportInfo without = SupportInfoCollector::current(*m_permissions);
        QCOMPARE(without.lastMessage, std::nullopt);
        // The line breaks on both sides make sure that this is a whole line of the report.
        QVERIFY(without.text().contains(u"\nLast message: none\n"_qs));
    }

    void processorAndMemory_data()
    {
        QTest::addColumn<QByteArray>("cpuinfo");
        QTest::addColumn<QString>("name");
        // The first "model name" wins over the second, and the two spaces before 5800U become one.
        QTest::addRow("x86") << QByteArray("processor\t: 0\nvendor_id\t: AuthenticAMD\nmodel name\t: AMD Ryzen 7  5800U\n"
                                           "model name\t: second\n")
                             << u"AMD Ryzen 7 5800U"_qs;
        QTest::addRow("no model name") << QByteArray("processor\t: 0\nCPU part\t: 0xd0c\n") << u"Unknown"_qs;
        QTest::addRow("empty model name") << QByteArray("model name\t:   \n") << u"Unknown"_qs;
        QTest::addRow("nothing") << QByteArray() << u"Unknown"_qs;
    }

    void processorAndMemory()
    {
        QFETCH(QByteArray, cpuinfo);
        QFETCH(QString, name);
        QCOMPARE(SupportInfoCollector::processorName(cpuinfo), name);
        QCOMPARE(SupportInfoCollector::memoryText(std::nullopt), u"Unknown"_qs);
        // 16 << 30 bytes are exactly 16 GB, and one byte less gives 15: the size is rounded down,
        // not to the nearest. The LL matters, as the shift would overflow an int.
        QCOMPARE(SupportInfoCollector::memoryText(16LL << 30), u"16 GB"_qs);
        QCOMPARE(SupportInfoCollector::memoryText((16LL << 30) - 1), u"15 GB"_qs);
    }

    // Puts the marker everywhere a user's words could come from, runs a real dictation whose
    // cleanup is refused because of it, and looks for it in the report after every notice and once
    // more at the end.
    void nothingDictatedNamedOrFixedReachesTheReport()
    {
        Inserter::shared().setAccessibilityCheck([] { return false; });
        Microphones::setChosen(u"wendlow_sine"_qs);
        SessionFixture fixture;
        auto cleanup = std::make_shared<FakeCleanup>();
        // The refusal carries the marker itself, so a notice kept word for word would bring it
        // into the report.
        cleanup->answer = [](const QString &) -> QString { throw CleanupGuard::Rejection::droppedNumber(marker); };
        auto session = fixture.makeSession(cleanup);
        ModelContext &context = fixture.container().mainContext();
        context.insert(new Dictation(u"Call me at "_qs + marker, u"call me at "_qs + marker, DictationStatus::typed,
                                     std::nullopt, 2.0));
        // The name and the fix carry the marker too, so a report that quoted either of them would
        // be caught.
        context.insert(new NameTerm(u"Term"_qs + marker));
        context.insert(new ExactFix(u"heard"_qs + marker, u"written"_qs + marker));
        QVERIFY(context.save());

        // Every notice of the dictation, and the report as it would read right after it.
        QStringList notices;
        QStringList reports;
        // Acts on the date key only, so that the change of the text key does not count the same
        // notice twice. A change that leaves no readable notice is skipped.
        const auto watch = connect(&Defaults::shared(), &Defaults::changed, this, [&](const QString &key) {
            if (key != QString::fromLatin1(LastNotice::dateKey) || !LastNotice::current())
                return;
            notices << LastNotice::current()->text;
            const SupportInfo info = SupportInfoCollector::current(*m_permissions);
            // Three forms of one report: the text, the mail body decoded, and the link as encoded.
            // Digits are not escaped in a URL, so the marker would be found in the last one as
            // well.
            reports << info.text() << decodedBody(*info.emailUrl(SupportInfoSheet::mailBodyLimit))
                    << QString::fromUtf8(info.emailUrl(SupportInfoSheet::mailBodyLimit)->toEncoded());
        });
        session->start(DictationSession::StartedBy::toggle);
        // Recording starts some time after start() returns. Stopping waits for 0.9 seconds of
        // sound, so that there is something to transcribe and clean up.
        QVERIFY(QTest::qWaitFor([&] { return session->recorder().lastStart().has_value(); }, longWait));
        QVERIFY(QTest::qWaitFor([&] { return session->recorder().recordedSeconds() >= 0.9; }, longWait));
        session->stop();
        QTRY_COMPARE_WITH_TIMEOUT(session->phase(), DictationSession::Phase::idle, longWait);
        // The watcher refers to local variables and would add to the lists while they are being
        // checked.
        disconnect(watch);
        // Shows that the refusal really happened; without it the missing marker would prove
        // nothing. The check below that reports is not empty guards the loop in the same way.
        QCOMPARE(cleanup->calls, 1);
        // The notice told the user the number; what is kept for support does not.
        QVERIFY2(notices.contains(DictationNotices::cleanupRejectedSupportText()), qPrintable(notices.join(u" | "_qs)));
        QVERIFY(!reports.isEmpty());
        for (const QString &report : std::as_const(reports))
            QVERIFY2(!report.contains(marker), qPrintable(report));
        const SupportInfo info = SupportInfoCollector::current(*m_permissions);
        QVERIFY(!info.text().contains(marker));
        // Waits for the recording to be gone before the session and its fixture are destroyed.
        session->recorder().discard().waitForFinished();
    }

    void copyPutsTheWholeReportOnTheClipboard()
    {
        QGuiApplication::clipboard()->clear();
        SupportInfo info = sample();
        // A message of two lines shows that line breaks come through the view and the clipboard
        // unchanged.
        info.lastMessage = u"Line one\nline two"_qs;
        {
            SupportInfoSheet sheet(info);
            sheet.show();
            QVERIFY(QTest::qWaitForWindowExposed(&sheet));
            QCOMPARE(sheet.reportView()->toPlainText(), info.text());
            QVERIFY(!sheet.statusLabel()->isVisible());
            sheet.copyButton()->click();
            // The real clipboard may take a moment to hand the text back, so this comparison is
            // retried.
            QTRY_COMPARE(QGuiApplication::clipboard()->text(), info.text());
            QVERIFY(sheet.copied());
            QVERIFY(sheet.statusLabel()->isVisible());
            QCOMPARE(sheet.statusLabel()->text(), SupportInfoSheet::copiedText());
            QVERIFY(sheet.isVisible());
        }
        // A new sheet for the same report starts without the "copied" state of the one before.
        SupportInfoSheet again(info);
        again.show();
        QVERIFY(!again.copied());
        QVERIFY(!again.statusLabel()->isVisible());
    }

    void theMailLinkCarriesTheReportUpToItsLimit_data()
    {
        QTest::addColumn<int>("extra");
        QTest::addRow("1800 characters go whole") << 0;
        QTest::addRow("1801 are cut to 1800") << 1;
    }

    void theMailLinkCarriesTheReportUpToItsLimit()
    {
        QFETCH(int, extra);
        SupportInfo info = sample();
        const QString accent = u"e\u0301"_qs;
        // The accent is one character to a reader but two UTF-16 units. If the report had 300
        // characters, 1500 accents would bring it to 1800 characters in 3300 units, so a limit
        // counted in units would wrongly cut the first row.
        info.microphone += accent.repeated(SupportInfoSheet::mailBodyLimit - Graphemes::count(info.text()) + extra);
        QCOMPARE(Graphemes::count(info.text()), SupportInfoSheet::mailBodyLimit + extra);
        QGuiApplication::clipboard()->clear();

        SupportInfoSheet sheet(info);
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        sheet.emailButton()->click();
        // No retry is needed: Qt calls the handler directly, before click() returns.
        QCOMPARE(m_mails.size(), 1);
        // The clipboard gets the whole report even when the link carries a cut one.
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), info.text());
        // Unlike copying, mailing closes the sheet, as accepted.
        QVERIFY(!sheet.isVisible());
        QCOMPARE(sheet.result(), int(QDialog::Accepted));

        const QUrl mail = m_mails.first();
        QCOMPARE(mail.path(), SupportInfo::supportAddress());
        QCOMPARE(QUrlQuery(mail).queryItemValue(u"subject"_qs, QUrl::FullyDecoded), u"Wendlow support (0.1.0 (7))"_qs);
        const QString report = decodedBody(mail).mid(SupportInfo::bodyLeadIn().size());
        if (extra == 0) {
            QCOMPARE(report, info.text());
        } else {
            QVERIFY(report.endsWith(SupportInfo::cutNote()));
            // The limit covers the report alone: the lead-in and the note about the cut come on
            // top of it. Of 1801 characters 1800 remain, followed by the note.
            QCOMPARE(Graphemes::count(report.chopped(SupportInfo::cutNote().size())), SupportInfoSheet::mailBodyLimit);
        }
    }

    void withoutAMailProgramTheSheetSaysWhatToDo()
    {
        QDesktopServices::unsetUrlHandler(u"mailto"_qs);
        // No program that could open a mail link can be found.
        QTemporaryDir empty;
        const QByteArray path = qgetenv("PATH");
        // With no handler set, Qt looks for a program on the PATH or in the browser variables, so
        // both have to lead nowhere during the click.
        qputenv("PATH", QFile::encodeName(empty.path()));
        const QByteArray browser = qgetenv("BROWSER");
        qunsetenv("BROWSER");
        qunsetenv("DEFAULT_BROWSER");
        QGuiApplication::clipboard()->clear();
        const SupportInfo info = sample();
        SupportInfoSheet sheet(info);
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        sheet.emailButton()->click();
        // Put back before the checks, since a failed one leaves the function at once and later
        // tests would run with the empty PATH.
        qputenv("PATH", path);
        if (!browser.isEmpty())
            qputenv("BROWSER", browser);
        QVERIFY(sheet.isVisible());
        QVERIFY(sheet.statusLabel()->isVisible());
        QCOMPARE(sheet.statusLabel()->text(), SupportInfoSheet::noMailProgramText(SupportInfo::supportAddress()));
        // The comparison above shows that the sheet uses its own text function; this one pins the
        // wording itself.
        QCOMPARE(sheet.statusLabel()->text(),
                 u"Copied. No mail program opened, so paste the report into a mail to "_qs + SupportInfo::supportAddress()
                     + u'.');
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), info.text());
    }

    void theButtonGathersAfreshAndOpensTheSheet()
    {
        QWidget window;
        CopySupportInfoButton button(*m_permissions, &window);
        window.show();
        // The button may hold its tip in another form than the plain text, so it is read back
        // through ToolTipText::shown().
        QCOMPARE(ToolTipText::shown(button.toolTip()), CopySupportInfoButton::toolTipText(SupportInfo::supportAddress()));
        button.click();
        QVERIFY(button.sheet());
        QTRY_VERIFY(button.sheet()->isVisible());
        QCOMPARE(button.sheet()->info().lastMessage, std::nullopt);
        button.sheet()->cancelButton()->click();
        // The button lets go of a closed sheet a little later; the second click should find none.
        QTRY_COMPARE(button.sheet(), nullptr);
        // Recorded between the two clicks, so the second sheet can show it only if the information
        // is gathered again on the click.
        LastNotice::record(u"Fresh"_qs);
        button.click();
        QVERIFY(button.sheet());
        QCOMPARE(button.sheet()->info().lastMessage, std::optional<QString>(u"Fresh"_qs));
        button.sheet()->close();
    }

    void aCrashReportShowsInTheNextSupportInfo_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("signal");
        QTest::addColumn<bool>("frames"); // whether the backtrace must list frames
        QTest::addRow("segmentation fault") << u"fault"_qs << u"Signal: 11 (SIGSEGV, segmentation fault)"_qs << true;
        QTest::addRow("abort") << u"abort"_qs << u"Signal: 6 (SIGABRT, aborted)"_qs << true;
        // The frames cannot be named while the loader is held: the essentials are there, and
        // the program still ends instead of hanging.
        QTest::addRow("fault while another thread loads a library")
            << u"loader"_qs << u"Signal: 11 (SIGSEGV, segmentation fault)"_qs << false;
    }

    void aCrashReportShowsInTheNextSupportInfo()
    {
        QFETCH(QString, how);
        QFETCH(QString, signal);
        QFETCH(bool, frames);
        // Older reports go first, so the newest one can only be from this child.
        QDir(CrashHandler::folder()).removeRecursively();
        QProcess child;
        // Starts this same program again; main() sees the two arguments and goes to crashAs(). The
        // child inherits this process's environment, which the test relies on to find its report
        // in the same folder.
        child.start(QCoreApplication::applicationFilePath(), {u"--crash-child"_qs, how});
        QVERIFY(child.waitForFinished(longWait));
        // The signal itself has to end the child. A handler that wrote its report and then exited
        // would read as a normal exit.
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);

        const SupportInfo info = SupportInfoCollector::current(*m_permissions);
        QVERIFY(info.crash);
        QVERIFY(info.crash->fileName.startsWith(u"Wendlow-"_qs));
        QVERIFY(info.crash->fileName.endsWith(u".crash"_qs));
        const QStringList lines = info.crash->firstLines;
        // Five lines are always there, from the title to "Backtrace:", and the collector takes at
        // most 20. Frames begin at the sixth, hence more than five where they are required.
        QVERIFY(lines.size() >= 5 && lines.size() <= 20);
        if (frames)
            QVERIFY(lines.size() > 5);
        QCOMPARE(lines.at(0), u"Wendlow crash report"_qs);
        QCOMPARE(lines.at(1), u"Version: "_qs + AppVersion::current().display());
        QVERIFY(lines.at(2).startsWith(u"Date: "_qs) && lines.at(2).endsWith(u" UTC"_qs));
        QCOMPARE(lines.at(3), signal);
        QCOMPARE(lines.at(4), u"Backtrace:"_qs);
        QVERIFY(info.text().contains(u"\nNewest crash report: "_qs + info.crash->fileName + u"\n  Wendlow crash report\n"_qs));
        const QFileInfo report(QDir(CrashHandler::folder()).filePath(info.crash->fileName));
        // Masking with the two read flags has to leave nothing: neither the group nor others may
        // read the report.
        QCOMPARE(report.permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    }
};

int main(int argc, char **argv)
{
    // Comes before the test environment and QApplication, so the child dies with nothing but the
    // crash handler set up. crashAs() does not return.
    if (argc == 3 && qstrcmp(argv[1], "--crash-child") == 0)
        crashAs(argv[2]);
    // Made before the application, which reads environment variables as it is constructed, and
    // destroyed after it.
    TestEnvironment environment;
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestSupportInfoSheet test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_SupportInfoSheet.moc"
