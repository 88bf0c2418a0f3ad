// The share program's window: the real wendlow-share against a test-side Wendlow on the test's
// own bus (what it copies, what it hands over, what it says), read over the accessibility bus
// and closed with Return, its place on a desktop with panels, and the window itself in this
// process.
#include "AccessibleTree.h"
#include "FakeApplication.h"
#include "IntakeKit/AudioIntake.h"
#include "PrivateBus.h"
#include "PrivateDesktop.h"
#include "ShareExtension/ShareViewController.h"
#include "ShareRun.h"
#include "TestEnvironment.h"
#include "Utils/FileAudioError.h"
#include "WendlowProgram.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <sys/stat.h>

namespace {

QByteArray contentsFor(const QString &name)
{
    return "recording of " + name.toUtf8() + QByteArray(4096, char(name.size()));
}

QByteArray read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// What a folder holds; of a per-drop folder, the files without the drop's marker.
QStringList entries(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    names.removeAll(AudioIntake::dropMarkerName);
    return names;
}

void makeFiles(const QString &folder, const QStringList &names, const QStringList &fifos)
{
    for (const QString &name : names) {
        QFile file(QDir(folder).filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(contentsFor(name));
    }
    for (const QString &name : fifos)
        QCOMPARE(::mkfifo(QFile::encodeName(QDir(folder).filePath(name)).constData(), 0600), 0);
}

// The environment of a share program in the home of a wendlow that is never started.
QProcessEnvironment shareEnvironment(WendlowProgram &home, const QString &platform)
{
    QProcessEnvironment environment = home.environment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    return environment;
}

QString dataFolderOf(const WendlowProgram &home)
{
    return home.dataHome() + QStringLiteral("/com.pardu.wendlow");
}

QString receivedFolderOf(const WendlowProgram &home)
{
    return dataFolderOf(home) + QStringLiteral("/Received Files");
}

// A file that stands where a folder belongs.
void placeFileAt(const QString &path)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile placeholder(path);
    QVERIFY(placeholder.open(QIODevice::WriteOnly));
    placeholder.write("not a folder");
}

bool tapKey(const QByteArray &displayName, KeySym key)
{
    Display *display = XOpenDisplay(displayName.constData());
    if (!display)
        return false;
    const KeyCode code = XKeysymToKeycode(display, key);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    XSync(display, False);
    XCloseDisplay(display);
    return code != 0;
}

} // namespace

class tst_ShareViewController : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void program_data();
    void program();
    void labelReadOverAccessibilityAndReturnCloses();
    void keepsItsSizeInTheMiddleOfTheWorkArea();
    void layout_data();
    void layout();
    void closes_data();
    void closes();
    void startsOnce();
    void closingWhileCopyingLeavesNothing_data();
    void closingWhileCopyingLeavesNothing();
};

void tst_ShareViewController::program_data()
{
    QTest::addColumn<QString>("folder");       // the received-files folder: present, missing, a file,
                                                // or "data file" (a file where the data folder belongs)
    QTest::addColumn<QStringList>("files");     // files made beside the program
    QTest::addColumn<QStringList>("fifos");
    QTest::addColumn<QStringList>("arguments"); // as given, relative to the program's folder
    QTest::addColumn<bool>("refuse");           // Wendlow answers Open with a D-Bus error
    QTest::addColumn<QString>("message");       // the failure shown, {received} and {data} for those
                                                // folders' paths; empty for a success
    QTest::addColumn<QStringList>("handed");    // the copies made, and handed over when any is

    const QString openFirst = AudioIntake::openWendlowFirstMessage();
    QTest::newRow("no received folder") << "missing" << QStringList{"talk.wav"} << QStringList{}
                                        << QStringList{"talk.wav"} << false << openFirst << QStringList{};
    QTest::newRow("a file where the folder belongs")
        << "file" << QStringList{"talk.wav"} << QStringList{} << QStringList{"talk.wav"} << false
        << AudioIntake::folderTakenMessage("{received}") << QStringList{};
    QTest::newRow("a file where the data folder belongs")
        << "data file" << QStringList{"talk.wav"} << QStringList{} << QStringList{"talk.wav"} << false
        << AudioIntake::folderTakenMessage("{data}") << QStringList{};
    QTest::newRow("two recordings and a text")
        << "present" << QStringList{"talk.wav", "memo.m4a", "notes.txt"} << QStringList{}
        << QStringList{"talk.wav", "memo.m4a", "notes.txt"} << false << QString()
        << QStringList{"talk.wav", "memo.m4a", "notes.txt"};
    QTest::newRow("a name like an option") << "present" << QStringList{"-x.wav"} << QStringList{}
                                           << QStringList{"-x.wav"} << false << QString() << QStringList{"-x.wav"};
    QTest::newRow("a missing file beside a recording")
        << "present" << QStringList{"talk.wav"} << QStringList{} << QStringList{"gone.wav", "talk.wav"} << false
        << QString() << QStringList{"talk.wav"};
    QTest::newRow("only a missing file") << "present" << QStringList{} << QStringList{} << QStringList{"gone.wav"}
                                         << false << AudioIntake::notFoundMessage("gone.wav") << QStringList{};
    QTest::newRow("a FIFO") << "present" << QStringList{} << QStringList{"pipe.wav"} << QStringList{"pipe.wav"}
                            << false << AudioIntake::couldNotGetMessage() << QStringList{};
    QTest::newRow("no arguments") << "present" << QStringList{} << QStringList{} << QStringList{} << false
                                  << ShareViewController::noFilesMessage() << QStringList{};
    QTest::newRow("no arguments, no received folder") << "missing" << QStringList{} << QStringList{} << QStringList{}
                                                      << false << ShareViewController::noFilesMessage()
                                                      << QStringList{};
    QTest::newRow("Wendlow answers with an error")
        << "present" << QStringList{"talk.wav", "memo.m4a"} << QStringList{} << QStringList{"talk.wav", "memo.m4a"}
        << true << ShareViewController::didNotOpenMessage() << QStringList{"talk.wav", "memo.m4a"};
}

void tst_ShareViewController::program()
{
    QFETCH(QString, folder);
    QFETCH(QStringList, files);
    QFETCH(QStringList, fifos);
    QFETCH(QStringList, arguments);
    QFETCH(bool, refuse);
    QFETCH(QString, message);
    QFETCH(QStringList, handed);

    FakeApplication wendlow(QDBusConnection::sessionBus());
    QVERIFY(wendlow.isOwner());
    if (refuse)
        wendlow.errorName = QStringLiteral("org.freedesktop.DBus.Error.Failed");

    WendlowProgram home; // its home only: the test answers for Wendlow
    message.replace("{received}", receivedFolderOf(home)).replace("{data}", dataFolderOf(home));
    QTemporaryDir scratch;
    makeFiles(scratch.path(), files, fifos);
    if (folder == "present")
        QVERIFY(QDir().mkpath(receivedFolderOf(home)));
    if (folder == "file")
        placeFileAt(receivedFolderOf(home));
    if (folder == "data file")
        placeFileAt(dataFolderOf(home));

    ShareRun run(shareEnvironment(home, QStringLiteral("offscreen")), scratch.path());
    QVERIFY(run.start(arguments));
    QVERIFY2(run.waitForOutcome(), qPrintable(run.log()));
    QCOMPARE(run.failure(), message);
    if (message.isEmpty())
        QCOMPARE(run.exitCode(), 0);
    else
        QCOMPARE(run.exitCode(), std::nullopt); // the window stays until it is closed

    if (folder == "missing") {
        QCOMPARE(entries(home.dataHome()), QStringList());
    } else if (folder == "file") {
        QCOMPARE(entries(dataFolderOf(home)), QStringList{"Received Files"});
        QCOMPARE(read(receivedFolderOf(home)), QByteArray("not a folder"));
    } else if (folder == "data file") {
        QCOMPARE(entries(home.dataHome()), QStringList{"com.pardu.wendlow"});
        QCOMPARE(read(dataFolderOf(home)), QByteArray("not a folder"));
    }
    if (folder != "present") {
        QCOMPARE(wendlow.opened, QList<QStringList>());
        return;
    }

    // A share that copied nothing leaves nothing.
    const QStringList shares = entries(receivedFolderOf(home));
    if (handed.isEmpty()) {
        QCOMPARE(shares, QStringList());
        QCOMPARE(wendlow.opened, QList<QStringList>());
        return;
    }
    // One new folder of copies, equal to their files, handed over in one Open in their order.
    QCOMPARE(shares.size(), 1);
    const QDir share(QDir(receivedFolderOf(home)).filePath(shares.first()));
    QStringList expected = handed;
    expected.sort();
    QCOMPARE(entries(share.path()), expected);
    // Marked as the application marks its own drops, so that its sweep takes it in time.
    QVERIFY(QFileInfo(share.filePath(AudioIntake::dropMarkerName)).isFile());
    QStringList uris;
    for (const QString &name : handed) {
        QCOMPARE(read(share.filePath(name)), contentsFor(name));
        uris << QUrl::fromLocalFile(share.filePath(name)).toString(QUrl::FullyEncoded);
    }
    QCOMPARE(wendlow.opened, handed.isEmpty() ? QList<QStringList>() : QList<QStringList>{uris});
    for (const QString &name : files)
        QCOMPARE(read(QDir(scratch.path()).filePath(name)), contentsFor(name));
}

void tst_ShareViewController::labelReadOverAccessibilityAndReturnCloses()
{
    if (!qEnvironmentVariableIsSet("WENDLOW_DESKTOP_SESSION"))
        QSKIP("needs scripts/desktop-session");
    // A desktop of its own, so that no other test's window takes the focus the key goes to.
    PrivateDesktop desktop(QSize(1024, 768));
    QVERIFY(desktop.start());
    WendlowProgram home; // never started: Wendlow's folder is missing, nothing is sent
    QTemporaryDir scratch;
    makeFiles(scratch.path(), {"talk.wav"}, {});
    QProcessEnvironment environment = desktop.environment(shareEnvironment(home, QStringLiteral("xcb")));
    environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    ShareRun run(environment, scratch.path());
    QVERIFY(run.start({"talk.wav"}));
    QVERIFY2(run.waitForOutcome(), qPrintable(run.log()));
    QCOMPARE(run.failure(), AudioIntake::openWendlowFirstMessage());

    const auto shown = [&](const QString &role, const QString &name) {
        const QList<AccessibleTree::Element> elements = AccessibleTree::readProcess(run.processId());
        return std::any_of(elements.begin(), elements.end(), [&](const AccessibleTree::Element &element) {
            return element.role == role && element.name == name;
        });
    };
    QTRY_VERIFY_WITH_TIMEOUT(shown("label", AudioIntake::openWendlowFirstMessage()), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(shown("push button", "Close"), 20000);
    // Return goes to the window that has the focus.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            const QList<AccessibleTree::Element> elements = AccessibleTree::readProcess(run.processId());
            return std::any_of(elements.begin(), elements.end(), [](const AccessibleTree::Element &element) {
                return element.role == "dialog" && element.states.contains("active");
            });
        }(),
        20000);

    QVERIFY(tapKey(desktop.displayName(), XK_Return));
    QVERIFY2(run.waitForExit(), qPrintable(run.log()));
    QCOMPARE(run.exitCode(), 1);
    QCOMPARE(entries(home.dataHome()), QStringList());
}

// On a desktop with a top bar and a bottom panel, the window with its failure opens at its size
// in the middle of the work area, its frame inside it.
void tst_ShareViewController::keepsItsSizeInTheMiddleOfTheWorkArea()
{
    if (!qEnvironmentVariableIsSet("WENDLOW_DESKTOP_SESSION"))
        QSKIP("needs scripts/desktop-session");
    PrivateDesktop desktop(QSize(1366, 768));
    QVERIFY(desktop.start());
    QVERIFY(desktop.addPanel(Qt::TopEdge, 27));
    QVERIFY(desktop.addPanel(Qt::BottomEdge, 40));
    const DesktopWindows &x = desktop.windows();
    const QRect area = x.workArea().value_or(QRect());
    WendlowProgram home; // never started: Wendlow's folder is missing, nothing is sent
    QTemporaryDir scratch;
    makeFiles(scratch.path(), {"talk.wav"}, {});
    ShareRun run(desktop.environment(shareEnvironment(home, QStringLiteral("xcb"))), scratch.path());
    QVERIFY(run.start({"talk.wav"}));
    QVERIFY2(run.waitForOutcome(), qPrintable(run.log()));
    QCOMPARE(run.failure(), AudioIntake::openWendlowFirstMessage());

    QTRY_COMPARE_WITH_TIMEOUT(x.clientsOf(run.processId()).size(), 1, 20000);
    const unsigned long window = x.clientsOf(run.processId()).first();
    QTRY_VERIFY_WITH_TIMEOUT(x.frame(window).has_value(), 20000);
    const auto describe = [&] {
        const QRect client = x.clientGeometry(window);
        const QRect frame = x.frame(window).value_or(QRect());
        return QStringLiteral("window %1,%2 %3×%4, frame %5,%6 %7×%8, work area %9,%10 %11×%12")
            .arg(client.x()).arg(client.y()).arg(client.width()).arg(client.height())
            .arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height())
            .arg(area.x()).arg(area.y()).arg(area.width()).arg(area.height());
    };
    const auto placed = [&] {
        const QRect client = x.clientGeometry(window);
        const QPoint offCentre = client.center() - area.center();
        return client.size() == ShareViewController::viewSize && qAbs(offCentre.x()) <= 1 && qAbs(offCentre.y()) <= 1
            && area.contains(x.frame(window).value_or(QRect()));
    };
    QTRY_VERIFY2_WITH_TIMEOUT(placed(), qPrintable(describe()), 20000);
}

void tst_ShareViewController::layout_data()
{
    QTest::addColumn<QString>("message");
    QTest::newRow("open Wendlow first") << AudioIntake::openWendlowFirstMessage();
    QTest::newRow("could not get it") << AudioIntake::couldNotGetMessage();
    QTest::newRow("not audio") << AudioIntake::notAudioMessage();
    QTest::newRow("did not open") << ShareViewController::didNotOpenMessage();
    QTest::newRow("a folder taken by a file")
        << AudioIntake::folderTakenMessage("/home/christopher.longname/.local/share/com.pardu.wendlow/Received Files");
    QTest::newRow("a file that is not there") << FileAudioError(FileAudioError::missing).message();
    QTest::newRow("a name that cannot be read") << FileAudioError(FileAudioError::unreadableName).message();
    const QByteArray longest = QByteArray(251, 'W') + ".wav"; // 255 bytes, as long as a name gets
    const QByteArray wide = QString(60, QChar(0x6F22)).toUtf8() + ".wav";
    QTest::newRow("a named file that is not there") << AudioIntake::notFoundMessage(longest);
    QTest::newRow("a named file that is not there, wide letters") << AudioIntake::notFoundMessage(wide);
    QTest::newRow("a named file that may not be read") << AudioIntake::cannotReadMessage(longest);
    QTest::newRow("a named folder") << AudioIntake::folderMessage(longest);
    QTest::newRow("no answer") << ShareViewController::didNotAnswerMessage();
    QTest::newRow("did not start") << ShareViewController::didNotStartMessage();
    QTest::newRow("quitting") << ShareViewController::quittingMessage();
    QTest::newRow("no files given") << ShareViewController::noFilesMessage();
}

void tst_ShareViewController::layout()
{
    QFETCH(QString, message);
    QTemporaryDir dir; // with no received-files folder in it
    ShareViewController window({}, dir.filePath("Received Files"), QDBusConnection(QString()));
    QCOMPARE(window.size(), ShareViewController::viewSize);
    QCOMPARE(window.label()->text(), ShareViewController::sendingText());
    const QPoint offCentre = window.label()->geometry().center() - window.rect().center();
    QVERIFY2(offCentre.manhattanLength() <= 1, qPrintable(QString("%1, %2").arg(offCentre.x()).arg(offCentre.y())));
    QCOMPARE(window.label()->alignment() & Qt::AlignHorizontal_Mask, Qt::Alignment(Qt::AlignHCenter));
    QVERIFY(!window.closeButton());

    window.fail(message);
    window.fail(QStringLiteral("a second failure is not shown"));
    QCOMPARE(window.label()->text(), message);
    QCOMPARE(window.label()->textFormat(), Qt::PlainText);
    QVERIFY(window.closeButton());
    QCOMPARE(window.closeButton()->text(), QStringLiteral("Close"));
    QVERIFY(window.closeButton()->isDefault());

    // The window keeps its size; the button sits in the corner; the label keeps its insets and
    // the whole message is seen beside or above the button, however many lines it takes.
    const QRect label = window.label()->geometry();
    const QRect button = window.closeButton()->geometry();
    QCOMPARE(window.size(), ShareViewController::viewSize);
    QCOMPARE(window.width() - button.right() - 1, ShareViewController::closeRightInset);
    QCOMPARE(window.height() - button.bottom() - 1, ShareViewController::closeBottomInset);
    QVERIFY(label.left() >= ShareViewController::labelInset);
    QVERIFY(window.width() - label.right() - 1 >= ShareViewController::labelInset);
    QVERIFY(label.top() >= 0);
    QVERIFY(label.bottom() < window.height());
    QVERIFY(!label.intersects(button));
    // The message keeps its centring beside the button.
    QCOMPARE(window.label()->alignment() & Qt::AlignHorizontal_Mask, Qt::Alignment(Qt::AlignHCenter));
    QVERIFY2(label.height() >= window.label()->heightForWidth(label.width()),
             qPrintable(QStringLiteral("the message needs %1 high at %2 wide, it has %3")
                            .arg(window.label()->heightForWidth(label.width()))
                            .arg(label.width())
                            .arg(label.height())));
}

void tst_ShareViewController::closes_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier);
    QTest::newRow("Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
    QTest::newRow("Escape") << int(Qt::Key_Escape) << int(Qt::NoModifier);
    QTest::newRow("Ctrl+W") << int(Qt::Key_W) << int(Qt::ControlModifier);
}

void tst_ShareViewController::closes()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QTemporaryDir dir; // with no received-files folder in it
    ShareViewController window({QByteArray("talk.wav")}, dir.filePath("Received Files"), QDBusConnection(QString()));
    QSignalSpy ended(&window, &ShareViewController::ended);
    window.show();
    QTRY_VERIFY(window.closeButton());
    QCOMPARE(window.label()->text(), AudioIntake::openWendlowFirstMessage());
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(ended.size(), 1);
    QCOMPARE(ended.first().first().toInt(), 1);
    QVERIFY(!window.isVisible());
}

void tst_ShareViewController::startsOnce()
{
    FakeApplication wendlow(QDBusConnection::sessionBus());
    QVERIFY(wendlow.isOwner());
    QTemporaryDir dir;
    const QString received = dir.filePath("Received Files");
    QVERIFY(QDir().mkpath(received));
    makeFiles(dir.path(), {"talk.wav"}, {});

    // A connection of its own, as the share program has.
    ShareViewController window({QFile::encodeName(dir.filePath("talk.wav"))}, received,
                               QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("share")));
    QSignalSpy ended(&window, &ShareViewController::ended);
    window.show();
    QVERIFY(window.started());
    QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, 20000);
    QCOMPARE(ended.first().first().toInt(), 0);
    QCOMPARE(window.label()->text(), ShareViewController::sendingText());

    // Shown again, it starts nothing: a second run would make a second folder.
    window.show();
    QCoreApplication::processEvents();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    QCOMPARE(ended.size(), 1);
    QCOMPARE(wendlow.opened.size(), 1);
    QCOMPARE(entries(received).size(), 1);
}

// Closing the window while it copies (Escape, the Close shortcut, the window's own close) stops
// the copy: nothing is handed over and nothing of the share stays, also the copies already made.
void tst_ShareViewController::closingWhileCopyingLeavesNothing_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Escape") << "escape";
    QTest::newRow("Ctrl+W") << "close shortcut";
    QTest::newRow("the window's close") << "close";
}

void tst_ShareViewController::closingWhileCopyingLeavesNothing()
{
    QFETCH(QString, how);
    FakeApplication wendlow(QDBusConnection::sessionBus());
    QVERIFY(wendlow.isOwner());
    QTemporaryDir dir;
    const QString received = dir.filePath("Received Files");
    QVERIFY(QDir().mkpath(received));
    const QByteArray long3MB(3 << 20, 'r');
    for (const QString &name : {QStringLiteral("first.wav"), QStringLiteral("second.wav")}) {
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(long3MB), long3MB.size());
    }
    // The second file's first block waits until the window has been closed.
    QSemaphore copying, closed;
    std::atomic_int blocks = 0;
    AudioIntake::setCopyWatchForTesting([&] {
        if (++blocks == 4) {
            copying.release();
            closed.tryAcquire(1, 60000); // never for good, should the test end early
        }
    });
    const auto restore = qScopeGuard([] { AudioIntake::setCopyWatchForTesting({}); });

    ShareViewController window({QFile::encodeName(dir.filePath("first.wav")), QFile::encodeName(dir.filePath("second.wav"))},
                               received, QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("share")));
    QSignalSpy ended(&window, &ShareViewController::ended);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTRY_VERIFY_WITH_TIMEOUT(copying.available() > 0, 20000);
    copying.acquire();
    QCOMPARE(entries(received).size(), 1);
    if (how == "escape")
        QTest::keyClick(&window, Qt::Key_Escape);
    else if (how == "close shortcut")
        QTest::keyClick(&window, Qt::Key_W, Qt::ControlModifier);
    else
        window.close();
    QVERIFY(!window.isVisible());
    QCOMPARE(ended.size(), 0); // not before the copying has stopped
    closed.release();

    QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, 20000);
    QCOMPARE(ended.first().first().toInt(), 1);
    QCOMPARE(entries(received), QStringList());
    QCOMPARE(wendlow.opened, QList<QStringList>());
    QCOMPARE(QFileInfo(dir.filePath("second.wav")).size(), long3MB.size());
}

WENDLOW_TEST_MAIN_WITH_PRIVATE_BUS(tst_ShareViewController, QApplication)
#include "tst_ShareViewController.moc"
