// The real wendlow program, started as a child of the test on its own session bus: single
// instance, opened files (names that are not UTF-8 among them, and more than one hand-over
// takes), the command line's options, the first window, the store fallback, quitting by signal,
// demo mode, a whole dictation, the menus' keys typed into its window, and the welcome sheet in
// front of the main window on a desktop of its own.
#include "DesktopTest.h"
#include "FakePlayer.h"
#include "LoopbackHttpServer.h"
#include "NoiseSource.h"
#include "NoiseWav.h"
#include "PrivateBus.h"
#include "PrivateDesktop.h"
#include "RawArguments.h"
#include "Services/OpenAtLogin.h"
#include "ShareRun.h"
#include "Shell/LaunchArguments.h"
#include "Shell/SingleInstance.h"
#include "Store/Dictation.h"
#include "Store/ModelContainer.h"
#include "Store/ModelContext.h"
#include "Store/WendlowStore.h"
#include "TargetProgram.h"
#include "TestEnvironment.h"
#include "TestInputDevice.h"
#include "WendlowProgram.h"
#include "X11Clients.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QGuiApplication>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>


#include <csignal>
#include <unistd.h>

namespace {

// Milliseconds, used as an upper bound and not as a pause: the QTRY_ macros poll and go on as soon
// as their condition holds. A larger value therefore costs time only in a run that fails, while a
// smaller one can fail a slow machine.
constexpr int longWait = 30000;
// The common start of the line that names the first window. Waiting for this start alone accepts
// whatever was chosen; a test that cares then looks for the start plus the name, "First window:
// files" for instance, so a wrong choice fails at once and not after the full wait.
const QString firstWindowLine = QStringLiteral("First window: ");

// Reads the page out of the program's settings file, from outside the process. A new QSettings at
// each call picks up what the program has written since the last one, which the polling in
// menuKeysInTheWindow() depends on. With no file or no such key the result is an empty string, so
// a poll simply goes on.
QString storedPage(WendlowProgram &program)
{
    QSettings settings(program.configHome() + QStringLiteral("/com.pardu.wendlow/Wendlow.conf"), QSettings::IniFormat);
    return settings.value(QStringLiteral("WendlowSelectedPage")).toString();
}

// The notice shown last, as the program keeps it.
QString lastNotice(WendlowProgram &program)
{
    QSettings settings(program.configHome() + QStringLiteral("/com.pardu.wendlow/Wendlow.conf"), QSettings::IniFormat);
    return settings.value(QStringLiteral("WendlowLastNotice")).toString();
}

// Presses the modifiers in the order given, taps the key while they are held, then lets them go in
// reverse. For {leftCtrl, leftShift} and keyW that is Ctrl down, Shift down, W tapped, Shift up,
// Ctrl up. A modifier left down would change the meaning of the keys that later tests send through
// the same device.
void chord(TestInputDevice &keys, const QList<unsigned> &modifiers, unsigned key)
{
    for (const unsigned modifier : modifiers)
        keys.press(modifier);
    keys.tap(key);
    for (auto it = modifiers.crbegin(); it != modifiers.crend(); ++it)
        keys.release(*it);
}

// The digit keys are reached by adding to keyDigit1: Ctrl+1 to Ctrl+7 use 10 to 16, and Alt+3 uses
// 10 + 2 = 12. That holds only as long as the codes of the digit row follow one another.
constexpr unsigned keyComma = 59, keyW = 25, keyQ = 24, keyDigit1 = 10;

// A method of the running Wendlow's org.freedesktop.Application, called over the test's bus.
QDBusMessage callWendlow(const QString &method, const QVariantList &arguments)
{
    // Blocks the test until the reply or the bus's default timeout. A call that fails comes back
    // as a message of type ErrorMessage and nothing is thrown or logged here, so the caller has to
    // compare the type with ReplyMessage.
    QDBusMessage message = QDBusMessage::createMethodCall(QStringLiteral("com.pardu.wendlow"), QStringLiteral("/com/pardu/wendlow"),
                                                          QStringLiteral("org.freedesktop.Application"), method);
    message.setArguments(arguments);
    return QDBusConnection::sessionBus().call(message, QDBus::Block);
}

} // namespace

// Each test starts a program of its own and watches it from outside: through its log, its bus
// name, its settings file and its X11 windows. The bus name com.pardu.wendlow can have one owner
// at a time, so a program left running by one test would answer for that of the next. The key
// device is shared as well; initTestCase() makes it once, before the first test sends a key.
class TestProgram : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestInputDevice> m_keys;

    // A program that has chosen its first window.
    std::unique_ptr<WendlowProgram> launched(const QStringList &arguments = {}, bool setUp = true)
    {
        // Never returns null, even when the launch failed. Calling markSetUp() comes before
        // start() because the choice of the first window, made during the launch, depends on it.
        auto program = std::make_unique<WendlowProgram>();
        if (setUp)
            program->markSetUp();
        // QVERIFY cannot be used in a function that returns a value, so a failed launch is only
        // reported here, with the whole log. The test that called goes on with the program it gets
        // and has to check for itself what it needs, as secondLaunchForwardsFilesAndExits() does
        // with hasLog().
        if (!program->start(arguments) || !program->waitForLog(firstWindowLine, longWait))
            qWarning("wendlow did not finish launching:\n%s", qPrintable(program->log().join(QLatin1Char('\n'))));
        return program;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Skipping here, in initTestCase(), skips all the tests of the class, so none of them runs
        // with m_keys still null.
        if (!DesktopTest::available())
            QSKIP("needs scripts/desktop-session");
        QVERIFY(QFile::exists(WendlowProgram::binary()));
        QVERIFY(PrivateBus::setAccessibilityEnabled(true));
        // The device sends its keys to the display the test itself runs on, the one that a program
        // started with the inherited DISPLAY also listens on.
        m_keys = std::make_unique<TestInputDevice>(qgetenv("DISPLAY"));
        QVERIFY(m_keys->isReady());
    }

    void init()
    {
        // Runs before each test and each data row. The last row of firstWindow() turns
        // accessibility off on the bus they all share; without this, the launches after it would
        // open the setup window and not the page they expect.
        QVERIFY(PrivateBus::setAccessibilityEnabled(true));
    }

    void secondLaunchForwardsFilesAndExits()
    {
        auto first = launched();
        QVERIFY(first->hasLog(firstWindowLine));
        QTemporaryDir elsewhere;
        // The file lies in a folder that only the second copy is started in, and is given by its
        // bare name. The first program can log the right absolute path only if the name was
        // resolved against the caller's folder before or while it was handed over.
        QFile talk(elsewhere.filePath(QStringLiteral("talk.wav")));
        QVERIFY(talk.open(QIODevice::WriteOnly));
        talk.close();

        // The exit code shows that the hand-over was accepted; the log line awaited next shows
        // that the running program acted on it. An empty file is enough, since only its being
        // queued is checked.
        QCOMPARE(runSecondCopy(*first, {QStringLiteral("talk.wav")}, elsewhere.path()), std::optional<int>(0));
        QVERIFY(first->waitForLog(QStringLiteral("Queued ") + QFileInfo(talk).absoluteFilePath()));
        QVERIFY(first->isRunning());
        // The name must still belong to the first process once the second has ended: a copy that
        // took the name over and then left would also exit with 0. The casts bring both process
        // numbers to one type, which QCOMPARE requires.
        const auto owner = QDBusConnection::sessionBus().interface()->servicePid(QStringLiteral("com.pardu.wendlow"));
        QCOMPARE(qint64(owner.value()), first->pid());
    }

    void secondCopyReportsAFirstThatDoesNotAnswer()
    {
        // The name is owned by a process that exports nothing under it.
        QVERIFY(QDBusConnection::sessionBus().registerService(QStringLiteral("com.pardu.wendlow")));
        // The test process holds the name at this point, so this copy finds it taken and behaves
        // as a second one although no first program runs.
        WendlowProgram second;
        QString errors;
        const auto exitCode = runSecondCopy(second, {QStringLiteral("a.wav")}, second.home(), &errors);
        // Given back before the checks: a QVERIFY that fails returns from the function, and the
        // name would then stay with the test process and make each later launch a second copy.
        QDBusConnection::sessionBus().unregisterService(QStringLiteral("com.pardu.wendlow"));
        // Two separate failures: no value means the copy did not end by itself, a zero means it
        // ended but claimed success for a file that nobody took.
        QVERIFY(exitCode.has_value());
        QVERIFY(*exitCode != 0);
        QVERIFY2(errors.contains(QStringLiteral("did not answer")), qPrintable(errors));
    }

    void openedAddressesThatAreNotLocalFilesChangeNothing()
    {
        auto program = launched();
        QDBusMessage open = QDBusMessage::createMethodCall(QStringLiteral("com.pardu.wendlow"),
                                                           QStringLiteral("/com/pardu/wendlow"),
                                                           QStringLiteral("org.freedesktop.Application"),
                                                           QStringLiteral("Open"));
        // Four ways to be no local file: another scheme, a file address with a foreign host, a
        // file address with a relative path, and a bare name with no scheme. The count of 4 at the
        // end of the test has to follow this list.
        open << QStringList{QStringLiteral("https://example.com/talk.wav"), QStringLiteral("file://elsewhere/talk.wav"),
                            QStringLiteral("file:talk.wav"), QStringLiteral("talk.wav")}
             << QVariantMap();
        // Open is answered with an ordinary reply, not an error, even when none of the addresses
        // can be used. The explicit limit is ten seconds, in place of the bus's default.
        const QDBusMessage reply = QDBusConnection::sessionBus().call(open, QDBus::Block, 10000);
        QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
        QVERIFY(program->waitForLog(QStringLiteral("Ignored an opened address")));
        // That something does not happen cannot be waited for, so half a second is given in which
        // a wrongly queued file would show up in the log. The same pause lets the remaining
        // "Ignored" lines arrive before they are counted.
        QTest::qWait(500);
        QVERIFY(!program->hasLog(QStringLiteral("Queued")));
        QCOMPARE(program->log().filter(QStringLiteral("Ignored an opened address")).size(), 4);
    }

    void aLargeHandOverIsAnsweredAndQueuedAtOnce_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("commandLine"); // given at launch, not in an Open
        // What lies beyond the limit of 10000: 200000 - 10000 = 190000 and 10001 - 10000 = 1. The
        // first row sits exactly on the limit, where nothing may be left out and no such line may
        // be logged.
        QTest::addColumn<int>("leftOut");
        QTest::newRow("ten thousand") << 10000 << false << 0;
        QTest::newRow("two hundred thousand") << 200000 << false << 190000;
        QTest::newRow("10 001 on the command line") << 10001 << true << 1;
    }

    // Many files handed over at once: Open is answered (within the bus's own default wait), at
    // most ten thousand are queued, in one piece, the rest are left out and the user is told, the
    // Files page shows, and the program goes on answering while the queue works through them.
    void aLargeHandOverIsAnsweredAndQueuedAtOnce()
    {
        QFETCH(int, count);
        QFETCH(bool, commandLine);
        QFETCH(int, leftOut);
        QTemporaryDir folder;
        QStringList files;
        // Only names are made, no files on disk: the hand-over and the queue's count are tested,
        // not transcription. The space in "talk 0.wav" also makes the addresses built below need
        // encoding.
        for (int i = 0; i < count; ++i)
            files << folder.filePath(QStringLiteral("talk %1.wav").arg(i));
        // With commandLine the names go in at launch and the program is the first copy; otherwise
        // it starts without files and receives them all in one Open call.
        auto program = launched(commandLine ? files : QStringList());
        if (!commandLine) {
            QStringList uris;
            // FullyEncoded writes the space as %20, as an address on the bus has to have it; the
            // default form of toString() is meant for display.
            for (const QString &file : std::as_const(files))
                uris << QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded);
            const QDBusMessage reply = callWendlow(QStringLiteral("Open"), {uris, QVariantMap()});
            QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));
        }
        // One line has to report all 10000 as added, which is how the test sees that they went in
        // together. On failure only the queue's own lines are printed, since the full log can be
        // very long here.
        QVERIFY2(program->waitForLog(QStringLiteral("File queue: 10000 added (10000 waiting); 10000 in the queue"), longWait),
                 qPrintable(program->log().filter(QStringLiteral("File queue: ")).join(QLatin1Char('\n'))));
        QVERIFY(program->waitForLog(QStringLiteral("Showing the Files page"), longWait));
        // Exactly one line with " added ": a queue filled in portions would log several, even if
        // its total came to 10000 in the end.
        QCOMPARE(program->log().filter(QStringLiteral("File queue: ")).filter(QStringLiteral(" added ")).size(), 1);
        if (leftOut == 0) {
            QVERIFY(!program->hasLog(QStringLiteral("Left out ")));
        } else {
            QVERIFY2(program->hasLog(QStringLiteral("Left out %1 opened file(s) beyond the first 10000").arg(leftOut)),
                     qPrintable(program->log().filter(QStringLiteral("Left out ")).join(QLatin1Char('\n'))));
            // The notice is read from the settings file, which the program may write later than
            // its log line, so it is polled. The expected text comes from the program's own
            // function, with the limit and the number left out, and so follows a change of
            // wording.
            QTRY_COMPARE_WITH_TIMEOUT(lastNotice(*program), SingleInstance::leftOutMessage(SingleInstance::handOverLimit, leftOut), longWait);
        }
        // Three calls in a row while the queue has its 10000 items to work through. A program that
        // handled them without returning to its event loop would let a call run into the bus's
        // timeout, and the reply would be an error.
        for (int i = 0; i < 3; ++i) {
            const QDBusMessage activated = callWendlow(QStringLiteral("Activate"), {QVariantMap()});
            QVERIFY2(activated.type() == QDBusMessage::ReplyMessage, qPrintable(activated.errorMessage()));
        }
        QVERIFY(program->isRunning());
    }

    // A file whose name is not UTF-8 ("bad\xff.wav") is transcribed whichever way it comes: on the
    // command line, forwarded by a second copy, in an Open of the bus, or through the share program.
    void aNameThatIsNotUtf8IsTranscribed_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("command line") << u"command line"_qs;
        QTest::newRow("second copy") << u"second copy"_qs;
        QTest::newRow("Open on the bus") << u"bus"_qs;
        QTest::newRow("share program") << u"share"_qs;
    }

    void aNameThatIsNotUtf8IsTranscribed()
    {
        QFETCH(QString, way);
        // Declared before the guard below and so destroyed after it: the guard unlinks the file by
        // its bytes first, and the folder is empty when QTemporaryDir removes it.
        QTemporaryDir folder;
        // The byte 0xff occurs nowhere in valid UTF-8, so the name would not survive a trip
        // through QString. It stays a QByteArray throughout the test. The hex escape ends at the
        // dot, which is no hex digit.
        const QByteArray name = "bad\xff.wav";
        const QByteArray path = QFile::encodeName(folder.path()) + '/' + name;
        // QTemporaryDir removes only what it can name.
        const auto removed = qScopeGuard([&] { ::unlink(path.constData()); });
        QVERIFY(writeNoiseWav(path));
        WendlowProgram program;
        program.markSetUp();
        // Without a speech model no item could finish as done, which is what the test waits for.
        program.installTinySpeechModel();
        // On the command line the file is there from the launch. In the other three ways the
        // program has to be up first, so that the file reaches one that is already running.
        if (way == u"command line"_qs) {
            QVERIFY(program.startWithBytes({name}, folder.path()));
        } else {
            QVERIFY(program.start());
            QVERIFY2(program.waitForLog(firstWindowLine, longWait), qPrintable(program.log().join(QLatin1Char('\n'))));
        }
        if (way == u"second copy"_qs) {
            QProcess second;
            second.setProcessEnvironment(program.environment());
            second.setWorkingDirectory(folder.path());
            // QProcess takes its arguments as QString, which cannot hold these bytes. RawArguments
            // gives a program and arguments to start in place of the binary itself, so that the
            // name arrives byte for byte.
            const RawArguments raw = RawArguments::of(WendlowProgram::binary(), {name});
            second.start(raw.program, raw.arguments);
            QVERIFY(second.waitForFinished(longWait));
            QCOMPARE(second.exitCode(), 0);
        } else if (way == u"bus"_qs) {
            // Percent-encoding works on the bytes, so 0xff becomes %FF and the name ends in
            // "bad%FF.wav"; the slash is exempted to keep the path readable as one. The result is
            // plain ASCII, which is why fromLatin1() loses nothing.
            const QString uri = QString::fromLatin1("file://" + path.toPercentEncoding("/"));
            const QDBusMessage reply = callWendlow(QStringLiteral("Open"), {QStringList{uri}, QVariantMap()});
            QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));
        } else if (way == u"share"_qs) {
            const QString received = program.dataHome() + QStringLiteral("/com.pardu.wendlow/Received Files");
            // The running program makes this folder, and the share is started only once it is
            // there, so the two do not race.
            QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(received).isDir(), longWait);
            QProcessEnvironment environment = program.environment();
            // The share program gets Qt's offscreen platform, so it puts no window on the display.
            // This changes a copy of the environment; the running program keeps its own.
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
            ShareRun share(environment, folder.path());
            QVERIFY(share.startWithBytes({name}));
            QVERIFY2(share.waitForOutcome(), qPrintable(share.log()));
            QCOMPARE(share.failure(), QString());
            QCOMPARE(share.exitCode(), 0);
        }
        // Waits for an item to finish with whatever result, then checks that the result was
        // "done". A failed transcription thus fails the test as soon as it is logged, with the log
        // printed. Twice the usual time is allowed, because a model has to run.
        QVERIFY2(program.waitForLog(QStringLiteral("File queue: an item finished ("), 2 * longWait),
                 qPrintable(program.log().join(QLatin1Char('\n'))));
        QVERIFY2(program.hasLog(QStringLiteral("File queue: an item finished (done, ")),
                 qPrintable(program.log().join(QLatin1Char('\n'))));
        QCOMPARE(program.stop(SIGTERM), std::optional<int>(0));
    }

    // The rows fix which condition wins. Something missing from the setup, be it the sound server,
    // accessibility or the setup itself, gives "setup", even at login or with files. Otherwise
    // files give "files", at login too; without files a login launch opens nothing and an ordinary
    // one opens "home".
    void firstWindow_data()
    {
        QTest::addColumn<bool>("soundServer");
        QTest::addColumn<bool>("accessibility");
        QTest::addColumn<bool>("setupComplete");
        QTest::addColumn<bool>("withFile");
        QTest::addColumn<bool>("atLogin");
        QTest::addColumn<QString>("expected");

        QTest::newRow("all ready") << true << true << true << false << false << u"home"_qs;
        QTest::newRow("all ready, at login") << true << true << true << false << true << u"none"_qs;
        QTest::newRow("files opened") << true << true << true << true << false << u"files"_qs;
        QTest::newRow("files opened at login") << true << true << true << true << true << u"files"_qs;
        QTest::newRow("setup not complete") << true << true << false << false << false << u"setup"_qs;
        QTest::newRow("setup not complete, at login") << true << true << false << false << true << u"setup"_qs;
        QTest::newRow("no sound server") << false << true << true << false << false << u"setup"_qs;
        QTest::newRow("accessibility off, files opened") << true << false << true << true << false << u"setup"_qs;
    }

    void firstWindow()
    {
        QFETCH(bool, soundServer);
        QFETCH(bool, accessibility);
        QFETCH(bool, setupComplete);
        QFETCH(bool, withFile);
        QFETCH(bool, atLogin);
        QFETCH(QString, expected);

        // Set before the start, as the first window is chosen during the launch. init() turns it
        // on again for the next row.
        QVERIFY(PrivateBus::setAccessibilityEnabled(accessibility));
        WendlowProgram program;
        if (setupComplete)
            program.markSetUp();
        // Points the sound client at a path in the program's own home where nothing listens, so
        // the server of the desktop session stays untouched for other tests.
        if (!soundServer)
            program.environment().insert(QStringLiteral("PULSE_SERVER"), program.home() + QStringLiteral("/no-server"));
        QStringList arguments;
        if (atLogin)
            arguments << QStringLiteral("--autostart");
        // No talk.wav is made. Having been given a name is enough for the Files page to be chosen,
        // and the "--" ends the options before it.
        if (withFile)
            arguments << QStringLiteral("--") << QStringLiteral("talk.wav");
        QVERIFY(program.start(arguments));
        QVERIFY(program.waitForLog(firstWindowLine, longWait));
        QVERIFY2(program.hasLog(firstWindowLine + expected), qPrintable(program.log().join(QLatin1Char('\n'))));
        // The hotkey listens on X11 input alone, whatever the accessibility bus says.
        QVERIFY(program.hasLog(QStringLiteral("Event tap started")));
        // Read once for "none", where the list must be empty at the time the choice is logged. In
        // the other rows the window may reach the X server only after the log line, so its coming
        // is polled.
        const QStringList windows = X11Clients::windowTitles(program.pid());
        if (expected == QLatin1String("none"))
            QVERIFY2(windows.isEmpty(), qPrintable(windows.join(QLatin1Char(','))));
        else
            QTRY_VERIFY_WITH_TIMEOUT(!X11Clients::windowTitles(program.pid()).isEmpty(), longWait);
    }

    void aDataFolderThatCannotBeMadeGivesAMemoryStore()
    {
        WendlowProgram program;
        program.markSetUp();
        // A regular file stands where the data folder's parent should be, so making a folder below
        // it fails for all users, root included. Taking away write permission would not stop root.
        QFile blocker(program.home() + QStringLiteral("/not-a-folder"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        program.environment().insert(QStringLiteral("XDG_DATA_HOME"), blocker.fileName());
        QVERIFY(program.start());
        QVERIFY(program.waitForLog(firstWindowLine, longWait));
        QVERIFY(program.hasLog(QStringLiteral("history is kept in memory only")));
        // The program must leave what it found in place: turning the file into a folder to get its
        // store would also be wrong.
        QCOMPARE(QFileInfo(blocker.fileName()).isFile(), true);
    }

    void aSignalRunsTheQuitStepsAndResumesPausedMedia()
    {
        FakePlayer::Options options;
        options.name = QStringLiteral("vlc");
        options.desktopEntry = QStringLiteral("vlc");
        options.binary = QStringLiteral("vlc");
        FakePlayer player(options);
        QVERIFY(player.isReady());
        // The player has to be sounding before the dictation starts, or the change to "Paused" and
        // back to "Playing" would prove nothing.
        QTRY_VERIFY_WITH_TIMEOUT(player.isSounding(), longWait);

        WendlowProgram program;
        program.markSetUp();
        program.installTinySpeechModel();
        QVERIFY(program.start({QStringLiteral("--autostart")}));
        QVERIFY(program.waitForLog(firstWindowLine, longWait));
        // Keys sent before the tap listens would be lost and the dictation would never begin, so
        // the double tap has to wait for this line.
        QVERIFY(program.waitForLog(QStringLiteral("Event tap started"), longWait));
        m_keys->doubleTap(TestInputDevice::leftAlt);
        QTRY_COMPARE_WITH_TIMEOUT(player.status(), u"Paused"_qs, longWait);

        // The signal comes in the middle of a dictation, with the player still paused. An exit
        // code of 0 shows that the program handled SIGTERM, since the default action would have
        // killed it; the player must then be playing again after the program has gone.
        QCOMPARE(program.stop(SIGTERM), std::optional<int>(0));
        QVERIFY(program.hasLog(QStringLiteral("Quitting")));
        QTRY_COMPARE_WITH_TIMEOUT(player.status(), u"Playing"_qs, longWait);
    }

    void demoModeMakesNoRequest_data()
    {
        QTest::addColumn<bool>("demo");
        // The second row is the control: same addresses, same wish for a download, no demo
        // argument. If no request came there either, the silence of the first row would mean
        // nothing.
        QTest::newRow("demo") << true;
        QTest::newRow("not demo (the check can fail)") << false;
    }

    void demoModeMakesNoRequest()
    {
        QFETCH(bool, demo);
        LoopbackHttpServer server;
        WendlowProgram program;
        program.markSetUp();
        // Both addresses lead to a server inside the test process, so a request made by either
        // part of the program is counted and none leaves the machine.
        program.setDefault(QStringLiteral("modelLibraryAddress"), server.baseUrl().toString());
        program.setDefault(QStringLiteral("updateFeedAddress"), server.baseUrl().toString() + QStringLiteral("/feed"));
        program.setDefault(QStringLiteral("cleanupDownloadWanted"), true);
        QTemporaryDir demoFolder;
        // Set in both rows, so the argument -WendlowDemo, with the defaults written for it, is
        // what tells them apart.
        program.environment().insert(QStringLiteral("WENDLOW_DEMO_FOLDER"), demoFolder.path() + QStringLiteral("/demo"));
        QStringList arguments;
        if (demo) {
            arguments << QStringLiteral("-WendlowDemo");
            // The demo keeps its own defaults: the addresses must reach it too.
            QSettings settings(demoFolder.path() + QStringLiteral("/demo/Wendlow.conf"), QSettings::IniFormat);
            // The same values as above, in the file the demo reads. QSettings writes them out when
            // it is destroyed at the end of this block, which comes before the program starts.
            settings.setValue(QStringLiteral("modelLibraryAddress"), server.baseUrl().toString());
            settings.setValue(QStringLiteral("updateFeedAddress"), server.baseUrl().toString() + QStringLiteral("/feed"));
            settings.setValue(QStringLiteral("cleanupDownloadWanted"), true);
            settings.setValue(QStringLiteral("setupComplete"), true);
        }
        QVERIFY(program.start(arguments));
        QVERIFY(program.waitForLog(firstWindowLine, longWait));
        if (demo) {
            // Three seconds for an unwanted request to come in. qWait() keeps the event loop
            // running, without which the server in this process could not take one and the list
            // would be empty for the wrong reason.
            QTest::qWait(3000);
            QCOMPARE(server.requests(), QStringList());
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(!server.requests().isEmpty(), longWait);
        }
    }

    void aDictationThroughTheProgram()
    {
        NoiseSource noise;
        QVERIFY(noise.start());
        TargetProgram target(TargetProgram::Kind::qt, u"Program road"_qs);
        QVERIFY(target.start());

        WendlowProgram program;
        program.markSetUp();
        program.installTinySpeechModel();
        // Makes the program record from the noise source and not from the machine's own
        // microphone, so that the length of audio it has heard can be followed through
        // secondsFed().
        program.setDefault(QStringLiteral("microphone"), noise.name());
        QVERIFY(program.start({QStringLiteral("--autostart")}));
        QVERIFY(program.waitForLog(firstWindowLine + QStringLiteral("none"), longWait));
        QVERIFY(program.waitForLog(QStringLiteral("Event tap started"), longWait));
        // The field is emptied, given the focus and its window brought to the front before the
        // first key: the words are typed into whatever has the focus when the dictation ends.
        QVERIFY(target.set("line", QString()));
        QVERIFY(target.focus("line"));
        QVERIFY(DesktopTest::bringToFront(target));

        m_keys->doubleTap(TestInputDevice::leftAlt);
        QVERIFY(program.waitForLog(QStringLiteral("Listening"), longWait));
        // A second and a half of noise reaches the microphone, however slowly this machine runs.
        const double heard = noise.secondsFed();
        // Measured from the value taken after "Listening", so noise fed earlier does not count:
        // with 4.0 seconds fed by then, the wait ends at 5.5. Audio time is used because a fixed
        // pause could end with too little recorded.
        QTRY_VERIFY_WITH_TIMEOUT(noise.secondsFed() >= heard + 1.5, longWait);
        m_keys->doubleTap(TestInputDevice::leftAlt);
        // Compared in lower case, so the capital that a sentence may get does not matter here.
        QTRY_COMPARE_WITH_TIMEOUT(target.get("line").toLower(), u"hello"_qs, longWait);
        QVERIFY(program.waitForLog(QStringLiteral("characters: typed"), longWait));

        // The program is stopped before the test opens the same store, so what is read is what was
        // left on disk and not a state still being written.
        QCOMPARE(program.stop(SIGTERM), std::optional<int>(0));
        auto store = WendlowStore::container(program.dataHome() + QStringLiteral("/com.pardu.wendlow"));
        // A fetch that fails becomes an empty list and so fails the size check below, which prints
        // the program's log.
        const auto records = store->mainContext().fetch<Dictation>().value_or(QList<Dictation *>{});
        QVERIFY2(records.size() == 1, qPrintable(program.log().join(QLatin1Char('\n'))));
        QCOMPARE(records.first()->status(), DictationStatus::typed);
        QCOMPARE(records.first()->text().toLower(), u"hello"_qs);
    }

    // Setup complete and the welcome never finished: the sheet comes up transient for the main
    // window, above it, with the focus; and again after another program took the focus and the
    // program was opened once more.
    void theWelcomeSheetOpensInFrontWithTheFocus()
    {
        // A desktop of its own, because the test is about stacking order and focus, which windows
        // of other programs on the shared display would disturb.
        PrivateDesktop desktop(QSize(1920, 1080));
        QVERIFY(desktop.start());
        const DesktopWindows &x = desktop.windows();
        WendlowProgram program;
        // Only this one key is set, where other tests call markSetUp(): the setup has to count as
        // complete while the welcome is still to be shown.
        program.setDefault(QStringLiteral("setupComplete"), true);
        program.environment() = desktop.environment(program.environment());
        QVERIFY(program.start());
        QVERIFY2(program.waitForLog(firstWindowLine + QStringLiteral("home"), longWait),
                 qPrintable(program.log().join(QLatin1Char('\n'))));

        // The main window and its sheet.
        QTRY_COMPARE_WITH_TIMEOUT(x.clientsOf(program.pid()).size(), 2, longWait);
        // 0 stands for "not found". The window that is transient for another is taken as the sheet
        // and the remaining one as the main window, so it does not matter in which order the
        // clients are listed.
        unsigned long main = 0, sheet = 0;
        for (const unsigned long window : x.clientsOf(program.pid())) {
            if (x.transientFor(window))
                sheet = window;
            else
                main = window;
        }
        QVERIFY2(main && sheet, "no window of the program is transient for another");
        // Being transient is not enough: the sheet must name the main window, as the window
        // manager uses that to keep it above.
        QCOMPARE(x.transientFor(sheet), main);
        const auto inFront = [&] {
            const QList<unsigned long> stacking = x.stacking();
            // The list runs from bottom to top, so a larger index means further in front. A sheet
            // missing from it gives -1 and counts as not in front. Both conditions are needed,
            // since a window can be on top without having the focus.
            return stacking.indexOf(sheet) > stacking.indexOf(main) && x.activeWindow() == sheet;
        };
        // Text for a failed check, with the program's windows named and others as numbers, for
        // instance "stacking bottom to top: sheet, main; active: main".
        const auto describe = [&] {
            QStringList order;
            for (const unsigned long window : x.stacking())
                order << (window == main ? u"main"_qs : window == sheet ? u"sheet"_qs : QString::number(window));
            return u"stacking bottom to top: "_qs + order.join(u", "_qs) + u"; active: "_qs
                + (x.activeWindow() == main ? u"main"_qs : x.activeWindow() == sheet ? u"sheet"_qs
                                                                                     : QString::number(x.activeWindow()));
        };
        QTRY_VERIFY2_WITH_TIMEOUT(inFront(), qPrintable(describe()), longWait);

        // Another program takes the focus; opening Wendlow again brings the sheet back in front.
        QVERIFY(desktop.openWindow());
        // Makes sure that the other window really took the focus. Otherwise the last check would
        // pass without the program having done anything.
        QVERIFY(!inFront());
        QDBusMessage activate = QDBusMessage::createMethodCall(QStringLiteral("com.pardu.wendlow"),
                                                               QStringLiteral("/com/pardu/wendlow"),
                                                               QStringLiteral("org.freedesktop.Application"),
                                                               QStringLiteral("Activate"));
        // The one argument of Activate is a map of platform data; it is sent empty, because the
        // call needs it to match the method's signature.
        activate << QVariantMap();
        QCOMPARE(QDBusConnection::sessionBus().call(activate, QDBus::Block, longWait).type(), QDBusMessage::ReplyMessage);
        QTRY_VERIFY2_WITH_TIMEOUT(inFront(), qPrintable(describe()), longWait);
        QCOMPARE(program.stop(SIGTERM), std::optional<int>(0));
    }

    void menuKeysInTheWindow()
    {
        auto program = launched();
        QVERIFY(program->hasLog(firstWindowLine + QStringLiteral("home")));
        QTRY_VERIFY_WITH_TIMEOUT(X11Clients::windowTitles(program->pid()).contains(u"Wendlow"_qs), longWait);
        // Keys go to the window that has the focus, not to a given process, so the program has to
        // be in front before the first chord.
        QTRY_COMPARE_WITH_TIMEOUT(DesktopTest::frontmostProcess(), program->pid(), longWait);

        // Ctrl+1 … Ctrl+7 follow the tabs.
        const QStringList pages{u"Home"_qs, u"History"_qs, u"Files"_qs, u"Vocabulary"_qs,
                                u"Settings"_qs, u"Help"_qs, u"About"_qs};
        // Counted down, from About to Home: the program opened on Home, so the very first chord
        // has to change the page. Each comparison then waits for a value that differs from the one
        // before it.
        for (int i = pages.size() - 1; i >= 0; --i) {
            chord(*m_keys, {TestInputDevice::leftCtrl}, keyDigit1 + unsigned(i));
            QTRY_COMPARE_WITH_TIMEOUT(storedPage(*program), pages.at(i), longWait);
        }
        // The loop ended on Home, so reaching Settings here takes the comma chord and is not left
        // over from Ctrl+5.
        chord(*m_keys, {TestInputDevice::leftCtrl}, keyComma);
        QTRY_COMPARE_WITH_TIMEOUT(storedPage(*program), u"Settings"_qs, longWait);

        // Near misses do nothing.
        chord(*m_keys, {TestInputDevice::leftAlt}, keyDigit1 + 2);
        // Each of these differs from a working chord in its modifiers, and each has its check
        // below: Alt+3 must not change the page, Ctrl+Shift+W must not hide the window, Ctrl+Alt+Q
        // must not quit.
        chord(*m_keys, {TestInputDevice::leftCtrl, TestInputDevice::leftShift}, keyW);
        chord(*m_keys, {TestInputDevice::leftCtrl, TestInputDevice::leftAlt}, keyQ);
        // Gives a wrongly accepted chord a second to take effect, since nothing is logged or
        // stored when a key is ignored.
        QTest::qWait(1000);
        QCOMPARE(storedPage(*program), u"Settings"_qs);
        QVERIFY(X11Clients::windowTitles(program->pid()).contains(u"Wendlow"_qs));
        QVERIFY(program->isRunning());

        // Ctrl+W hides the window and the program lives on; the next launch shows the same page.
        chord(*m_keys, {TestInputDevice::leftCtrl}, keyW);
        QTRY_VERIFY_WITH_TIMEOUT(!X11Clients::windowTitles(program->pid()).contains(u"Wendlow"_qs), longWait);
        QVERIFY(program->isRunning());
        // A second copy without files only asks the running program to show itself, then ends with
        // 0. The page must be the one from before the window was hidden.
        QCOMPARE(runSecondCopy(*program, {}, program->home()), std::optional<int>(0));
        QTRY_VERIFY_WITH_TIMEOUT(X11Clients::windowTitles(program->pid()).contains(u"Wendlow"_qs), longWait);
        QCOMPARE(storedPage(*program), u"Settings"_qs);

        // Ctrl+Q quits through the quit steps.
        QTRY_COMPARE_WITH_TIMEOUT(DesktopTest::frontmostProcess(), program->pid(), longWait);
        // Sent only after the program is in front again, as the window has just been hidden and
        // shown.
        chord(*m_keys, {TestInputDevice::leftCtrl}, keyQ);
        QCOMPARE(program->waitForExit(longWait), std::optional<int>(0));
        QVERIFY(program->hasLog(QStringLiteral("Quitting")));
    }

    // Files named relative to the caller's folder are found there, not in the clone.
    void theRunScriptStartsTheProgram()
    {
        // Not marked as set up, so the window to expect is "Set Up Wendlow". The object lends its
        // environment; the process itself is started through the script.
        WendlowProgram program;
        QTemporaryDir caller;
        // A name that begins with a dash is a file only after "--", so the pair checks that the
        // script passes the mark and what follows it on unchanged.
        for (const QString &name : {u"via-run.wav"_qs, u"-odd.wav"_qs})
            QVERIFY(QFile(caller.filePath(name)).open(QIODevice::WriteOnly));
        QProcess run;
        run.setProcessEnvironment(program.environment());
        run.setProcessChannelMode(QProcess::MergedChannels);
        run.setWorkingDirectory(caller.path());
        run.start(QStringLiteral("bash"), {QStringLiteral(WENDLOW_SOURCE_DIR "/scripts/run"), u"via-run.wav"_qs,
                                           u"--"_qs, u"-odd.wav"_qs});
        QVERIFY(run.waitForStarted());
        // Ten minutes, as the script may need far longer than a plain launch, but the wait ends at
        // once if the script stops. The windows are looked up under the script's own process
        // number, so the script has to become the program and not start it as a child; the signal
        // below relies on the same.
        QTRY_VERIFY_WITH_TIMEOUT(!X11Clients::windowTitles(run.processId()).isEmpty() || run.state() == QProcess::NotRunning, 600000);
        QByteArray output = run.readAll();
        // Checked before the windows, so that a script that gave up is reported with its own
        // output.
        QVERIFY2(run.state() == QProcess::Running, output.constData());
        QVERIFY(X11Clients::windowTitles(run.processId()).contains(u"Set Up Wendlow"_qs));
        const QByteArray queued = "Queued " + QFile::encodeName(QFileInfo(caller.filePath(u"via-run.wav"_qs)).absoluteFilePath());
        const QByteArray odd = "Queued " + QFile::encodeName(QFileInfo(caller.filePath(u"-odd.wav"_qs)).absoluteFilePath());
        // readAll() hands over only what is new, so the pieces are added up. The addition stands
        // on the left of &&, which runs first, and the second search therefore sees the same full
        // text. The two lines may come in either order.
        QTRY_VERIFY_WITH_TIMEOUT((output += run.readAll()).contains(queued) && output.contains(odd), longWait);
        ::kill(pid_t(run.processId()), SIGTERM);
        QVERIFY(run.waitForFinished(longWait));
        QCOMPARE(run.exitCode(), 0);
    }

    // Opening at login follows the program that runs: an entry left by the clone's build is
    // written again for this one; an entry that is off stays off. A build leaves an entry whose
    // program is installed and there, and takes over one whose program is gone or is another
    // build; the installed program takes over a build's entry.
    void openAtLoginFollowsTheRunningProgram_data()
    {
        QTest::addColumn<QString>("entryProgram");
        QTest::addColumn<bool>("hidden");
        QTest::addColumn<QString>("starts");
        // True when the entry must now name the program that started; false when its text must be
        // exactly what it was.
        QTest::addColumn<bool>("rewritten");
        QTest::newRow("on") << u"gone"_qs << false << u"build"_qs << true;
        QTest::newRow("off") << u"gone"_qs << true << u"build"_qs << false;
        QTest::newRow("an installed program's entry, the build starts: kept")
            << u"installed"_qs << false << u"build"_qs << false;
        QTest::newRow("another clone's build: now this build") << u"another build"_qs << false << u"build"_qs << true;
        QTest::newRow("an installed program below a CMake cache of its home, the build starts: kept")
            << u"installed, a cache above"_qs << false << u"build"_qs << false;
        QTest::newRow("an installed program below a copied build folder's cache, the build starts: kept")
            << u"installed, a copied cache above"_qs << false << u"build"_qs << false;
        QTest::newRow("this build's entry, the installed program starts: now the installed one")
            << u"this build"_qs << false << u"installed"_qs << true;
    }

    void openAtLoginFollowsTheRunningProgram()
    {
        QFETCH(QString, entryProgram);
        QFETCH(bool, hidden);
        QFETCH(QString, starts);
        QFETCH(bool, rewritten);
        WendlowProgram program;
        program.markSetUp();
        const QString entryPath = program.configHome() + u"/autostart/com.pardu.wendlow.desktop"_qs;
        QVERIFY(QDir().mkpath(QFileInfo(entryPath).absolutePath()));
        // A copy outside any build folder, as the install makes one, in a folder whose name
        // needs quoting in the entry.
        const QString installed = program.home() + u"/Ann's $apps 100%/bin/wendlow"_qs;
        // startsWith() takes in the three rows whose entry names the installed copy; the other
        // half covers the row in which that copy is the one started.
        if (entryProgram.startsWith(u"installed") || starts == u"installed") {
            QVERIFY(QDir().mkpath(QFileInfo(installed).absolutePath()));
            QVERIFY(QFile::copy(WendlowProgram::binary(), installed));
        }
        // A CMake cache in the home above the installed copy: one that CMake left there, which
        // records the home as its folder, or one copied from a build folder elsewhere.
        const auto writeCache = [](const QString &folder, const QString &recorded) {
            // Writes just the project's name and the folder the cache says it belongs to. Whether
            // that folder is the one the file lies in is the difference between the two cache
            // rows. Returns false if the file cannot be opened or written.
            QFile cache(folder + u"/CMakeCache.txt"_qs);
            return cache.open(QIODevice::WriteOnly)
                && cache.write("CMAKE_PROJECT_NAME:STATIC=Wendlow\nCMAKE_CACHEFILE_DIR:INTERNAL=" + QFile::encodeName(recorded)
                               + "\n")
                    > 0;
        };
        // Here the recorded folder and the real one agree; in the next case they differ. In both,
        // the copy below must still count as installed and keep its entry.
        if (entryProgram == u"installed, a cache above")
            QVERIFY(writeCache(program.home(), program.home()));
        if (entryProgram == u"installed, a copied cache above")
            QVERIFY(writeCache(program.home(), program.home() + u"/other clone/build/default"_qs));
        // The program of another clone's build folder.
        const QString anotherBuild = program.home() + u"/other clone/build/default"_qs;
        if (entryProgram == u"another build") {
            // Gives the other folder what a real build has: the build files beside the program, a
            // cache that records this very folder, and below an executable program. The program
            // thus exists, so its entry is taken over for being a build's and not for being gone.
            QVERIFY(QDir().mkpath(anotherBuild + u"/App/CMakeFiles/wendlow.dir"_qs));
            QVERIFY(writeCache(anotherBuild, anotherBuild));
            QFile other(anotherBuild + u"/App/wendlow"_qs);
            QVERIFY(other.open(QIODevice::WriteOnly));
            other.write("#!/bin/sh\n");
            QVERIFY(other.setPermissions(other.permissions() | QFileDevice::ExeOwner));
        }
        // Turns the word in the row into the path written to the entry. The folder "clone" is
        // never made, so "gone" names a program that does not exist.
        const QMap<QString, QString> programs{{u"gone"_qs, program.home() + u"/clone/build/default/App/wendlow"_qs},
                                              {u"installed"_qs, installed},
                                              {u"installed, a cache above"_qs, installed},
                                              {u"installed, a copied cache above"_qs, installed},
                                              {u"another build"_qs, anotherBuild + u"/App/wendlow"_qs},
                                              {u"this build"_qs, QFileInfo(WendlowProgram::binary()).canonicalFilePath()}};
        // Made by the program's own function, so the entry has the form it would have written
        // itself, quoting included. The text is kept for the rows in which nothing may change.
        const QByteArray before = OpenAtLogin::entry(programs.value(entryProgram), hidden).toUtf8();
        QFile entry(entryPath);
        QVERIFY(entry.open(QIODevice::WriteOnly));
        entry.write(before);
        entry.close();

        // The entry is read at the start, before the first window.
        QString started;
        QProcess installedRun;
        // WendlowProgram starts the build's binary, so the installed copy needs a process of its
        // own, with the same environment to find the same entry. That process is declared outside
        // the branch because it has to run on until the end of the test.
        if (starts == u"build") {
            started = QFileInfo(WendlowProgram::binary()).canonicalFilePath();
            QVERIFY(program.start({u"--autostart"_qs}));
            QVERIFY(program.waitForLog(firstWindowLine, longWait));
        } else {
            started = installed;
            installedRun.setProcessEnvironment(program.environment());
            installedRun.setProcessChannelMode(QProcess::MergedChannels);
            installedRun.setWorkingDirectory(program.home());
            installedRun.start(installed, {u"--autostart"_qs});
            QVERIFY(installedRun.waitForStarted());
            QByteArray output;
            // Also ends when the process does, so a copy that fails to start is reported at once
            // with its output and not after the full wait.
            QTRY_VERIFY_WITH_TIMEOUT((output += installedRun.readAll()).contains(firstWindowLine.toUtf8())
                                         || installedRun.state() == QProcess::NotRunning,
                                     longWait);
            QVERIFY2(installedRun.state() == QProcess::Running, output.constData());
        }
        QVERIFY(entry.open(QIODevice::ReadOnly));
        const QByteArray after = entry.readAll();
        entry.close();
        // The whole text is compared, not just the path: a rewritten entry must be one that is on
        // and names the program that started, and a kept one must be the same as before, so a
        // hidden entry stays hidden.
        if (rewritten)
            QCOMPARE(QString::fromUtf8(after), OpenAtLogin::entry(started));
        else
            QCOMPARE(QString::fromUtf8(after), QString::fromUtf8(before));
        if (starts == u"build") {
            QCOMPARE(program.stop(SIGTERM), std::optional<int>(0));
        } else {
            ::kill(pid_t(installedRun.processId()), SIGTERM);
            QVERIFY(installedRun.waitForFinished(longWait));
            QCOMPARE(installedRun.exitCode(), 0);
        }
    }

    // A desktop that restores its session starts Wendlow again at the next login with the
    // command Wendlow registered with its session manager, and that launch is a login launch (no
    // Home page), however the first one was started.
    void theSessionManagerRestartsItAsAtLogin_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("firstWindow");
        QTest::newRow("started at login") << QStringList{OpenAtLogin::launchArgument} << u"none"_qs;
        // The row that matters most: the first launch shows Home, yet the restarted one must show
        // nothing.
        QTest::newRow("started by hand") << QStringList{} << u"home"_qs;
    }

    void theSessionManagerRestartsItAsAtLogin()
    {
#ifndef WENDLOW_TEST_SESSION_MANAGER
        QSKIP("needs libSM's headers (libsm-dev, scripts/setup --test)");
#else
        QFETCH(QStringList, arguments);
        QFETCH(QString, firstWindow);
        WendlowProgram program;
        program.markSetUp();
        // A small session manager run as a child. It is told what to do by lines on its standard
        // input, "end" and "quit", and reports in lines beginning with "sm: ".
        QProcess manager;
        manager.setProcessEnvironment(program.environment());
        manager.setProcessChannelMode(QProcess::MergedChannels);
        manager.start(QStringLiteral(WENDLOW_TEST_SESSION_MANAGER), QStringList{});
        QVERIFY(manager.waitForStarted());
        QString output;
        // The first whole line that matches, its captures; empty until it came.
        const auto line = [&](const QString &pattern) {
            // New output is added to what came before and the search begins at the start again, so
            // a line can be asked for more than once. The closing newline in the pattern keeps
            // half a line from matching: a process number that has arrived as "12" of "1234" is
            // not taken.
            output += QString::fromUtf8(manager.readAll());
            return QRegularExpression(u"(?:^|\n)"_qs + pattern + u"\n"_qs).match(output).capturedTexts();
        };
        const auto ended = qScopeGuard([&] {
            manager.write("quit\n");
            if (manager.waitForFinished(longWait))
                return;
            // A restarted program that never took up the session holds the manager, which has
            // not reaped it yet: neither is left running.
            const QStringList restarted = line(u"sm: restarted (\\d+)"_qs);
            // toInt() gives 0 for a number that does not fit, and kill() with 0 would signal the
            // test's own process group.
            if (!restarted.isEmpty() && restarted.at(1).toInt() > 0)
                ::kill(pid_t(restarted.at(1).toInt()), SIGKILL);
            manager.kill();
            manager.waitForFinished(longWait);
        });
        QTRY_VERIFY_WITH_TIMEOUT(!line(u"sm: listening (\\S+)"_qs).isEmpty(), longWait);
        // The session manager picks its address itself, so it has to be running and read before
        // the program starts: the session library looks for this variable when it connects.
        program.environment().insert(u"SESSION_MANAGER"_qs, line(u"sm: listening (\\S+)"_qs).at(1));
        QVERIFY(program.start(arguments));
        QVERIFY2(program.waitForLog(firstWindowLine + firstWindow, longWait), qPrintable(program.log().join(u'\n')));

        // Registered, it saves at once: the command that restarts it.
        const QString restartLine = u"sm: restart-command (\\S+) (.*)"_qs;
        QTRY_VERIFY_WITH_TIMEOUT(!line(restartLine).isEmpty(), longWait);
        const QString id = line(restartLine).at(1);
        // The manager prints the words of the command with "|" between them, so a path with spaces
        // in it stays one word.
        const QStringList command = line(restartLine).at(2).split(u'|');
        QCOMPARE(command.size(), 4);
        QCOMPARE(command.first(), QFileInfo(WendlowProgram::binary()).canonicalFilePath());
        // The last word joins the client's id and a key with an underscore, as Qt's session
        // argument does. With it the restarted program can come back as the same client.
        QVERIFY2(command.at(3).startsWith(id + u'_'), qPrintable(command.join(u' ')));

        // The log-out: it saves, quits when told, and the next login runs the command.
        manager.write("end\n");
        QCOMPARE(program.waitForExit(longWait), std::optional<int>(0));
        QTRY_VERIFY_WITH_TIMEOUT(!line(u"sm: restarted (\\d+)"_qs).isEmpty(), longWait);
        // The first half of the comma expression is called only to read new output, and its result
        // is dropped. The restarted program is the manager's child, so its lines arrive there and
        // not in program.log(). "none" is expected in both rows.
        QTRY_VERIFY2_WITH_TIMEOUT((line({}), output.contains(firstWindowLine + u"none\n"_qs)), qPrintable(output), longWait);
        // The id is escaped because it goes into a regular expression. The same id must register a
        // second time; a new one would mean that the session was not taken up.
        QTRY_VERIFY2_WITH_TIMEOUT(!line(u"sm: registered "_qs + QRegularExpression::escape(id) + u" again"_qs).isEmpty(),
                                  qPrintable(output), longWait);
        manager.write("quit\n");
        QVERIFY2(manager.waitForFinished(longWait), qPrintable(output));
        QCOMPARE(manager.exitCode(), 0);
#endif
    }

    // Every argument is Wendlow's: after "--" even Qt's own options are files.
    void optionsOfQtAfterTheMarkAreFiles()
    {
        QTemporaryDir folder;
        for (const QString &name : {u"-platform"_qs, u"good.wav"_qs, u"--help"_qs})
            QVERIFY(QFile(folder.filePath(name)).open(QIODevice::WriteOnly));
        WendlowProgram program;
        program.markSetUp();
        // Without the mark, Qt would take "-platform" together with "good.wav" as its own option,
        // and "--help" would print the usage and exit. Files with these names exist, so each can
        // be queued by its path.
        QVERIFY(program.start({u"--"_qs, u"-platform"_qs, u"good.wav"_qs, u"--help"_qs}, folder.path()));
        QVERIFY2(program.waitForLog(firstWindowLine, longWait), qPrintable(program.log().join(QLatin1Char('\n'))));
        QVERIFY(program.hasLog(firstWindowLine + u"files"_qs));
        for (const QString &name : {u"-platform"_qs, u"good.wav"_qs, u"--help"_qs})
            QVERIFY2(program.hasLog(u"Queued "_qs + QFileInfo(folder.filePath(name)).absoluteFilePath()), qPrintable(name));
        QCOMPARE(program.stop(SIGTERM), std::optional<int>(0));
    }

    // --help and --version answer before anything exists: no display, no bus, no files written.
    void helpAndVersionPrintAndExit_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("printed");
        // The expected text comes from the functions that make it, so the test checks that it is
        // printed whole and alone and not how it is worded.
        QTest::newRow("help") << QStringList{u"--help"_qs} << LaunchArguments::usageText();
        QTest::newRow("version") << QStringList{u"--version"_qs} << LaunchArguments::versionText();
        QTest::newRow("help before files") << QStringList{u"--help"_qs, u"a.wav"_qs} << LaunchArguments::usageText();
        QTest::newRow("-h") << QStringList{u"-h"_qs} << LaunchArguments::usageText();
    }

    void helpAndVersionPrintAndExit()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, printed);
        // Not marked as set up: that would write settings, and the check at the end wants these
        // folders empty.
        WendlowProgram program;
        program.environment().remove(u"DISPLAY"_qs);
        // The address points at a socket that does not exist. Removing the variable would not do,
        // as a client may then look for a bus elsewhere.
        program.environment().insert(u"DBUS_SESSION_BUS_ADDRESS"_qs, u"unix:path="_qs + program.home() + u"/no-bus"_qs);
        QVERIFY(program.start(arguments));
        QCOMPARE(program.waitForExit(longWait), std::optional<int>(0));
        // The log holds the output line by line, each trimmed.
        QStringList lines;
        for (const QString &line : printed.trimmed().split(QLatin1Char('\n')))
            lines << line.trimmed();
        // The complete log is compared, so one extra line, such as a warning about the missing
        // display, is a failure.
        QCOMPARE(program.log(), lines);
        for (const QString &folder : {program.configHome(), program.dataHome(), program.home() + u"/.local/state"_qs})
            QVERIFY2(QDir(folder).isEmpty(), qPrintable(folder));
    }

    // As common tools do: the unknown option named, the usage, both on standard error, and 2.
    void anUnknownOptionPrintsTheUsageAndExitsWith2()
    {
        WendlowProgram program;
        program.environment().remove(u"DISPLAY"_qs);
        program.environment().insert(u"DBUS_SESSION_BUS_ADDRESS"_qs, u"unix:path="_qs + program.home() + u"/no-bus"_qs);
        QString errors;
        // No other program runs; the helper is used because it hands back standard error apart
        // from standard output. The file after the option must not keep the option from being
        // refused.
        QCOMPARE(runSecondCopy(program, {u"--verbose"_qs, u"a.wav"_qs}, program.home(), &errors), std::optional<int>(2));
        // An exact comparison: the unknown option is named once, the usage follows, and nothing
        // else may be on standard error.
        QCOMPARE(errors, u"wendlow: unknown option '--verbose'\n"_qs + LaunchArguments::usageText());
        for (const QString &folder : {program.configHome(), program.dataHome(), program.home() + u"/.local/state"_qs})
            QVERIFY2(QDir(folder).isEmpty(), qPrintable(folder));
    }
};

// The tests need a bus of their own: they look up who owns com.pardu.wendlow, and one takes the
// name itself, which would clash with a Wendlow running in the user's session.
WENDLOW_TEST_MAIN_WITH_PRIVATE_BUS(TestProgram, QApplication)
#include "tst_Program.moc"
