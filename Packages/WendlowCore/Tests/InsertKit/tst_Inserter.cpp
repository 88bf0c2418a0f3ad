// Types into real X clients through the clipboard and XTest, and puts the previous clipboard
// back once the target has fetched the text.
#include "DesktopTest.h"
#include "InsertKit/AccessibilityAccess.h"
#include "InsertKit/FinalPeriod.h"
#include "InsertKit/Inserter.h"
#include "InsertKit/PastedText.h"
#include "InsertKit/Workspace.h"
#include "OwnWindow.h"
#include "TargetProgram.h"
#include "TestEnvironment.h"

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QProcess>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <memory>
#include <signal.h>

// The tests build on one path: a target program copies known contents, focusField() sets a field
// and waits until the accessibility reading agrees, the shared Inserter gets a text, and once its
// future ends the field, the result and the clipboard are compared. The Inserter, the clipboard,
// the keyboard and the target programs are shared by all tests. Overrides of the Inserter are
// therefore taken off in cleanup(), and stopped processes, held keys and a changed layout are put
// right even when a check fails, because a failed check leaves the test function at once.
Q_DECLARE_METATYPE(TargetProgram::Kind)
Q_DECLARE_METATYPE(InsertResult)

namespace {

// A paste key that is never pressed: the target never fetches the text.
class SilentKeys final : public PasteKeys
{
public:
    // Claims success without sending a key, so the Inserter goes on as after a real paste and can
    // learn only from the missing fetch that nothing was typed.
    bool press(Key) override { return true; }
};

} // namespace

class InserterTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A skip or a failure here keeps Qt Test from running the test functions, which is why they
    // use m_targets without checking that the programs are there.
    void initTestCase()
    {
        if (!DesktopTest::available())
            QSKIP("needs scripts/desktop-session");
        QVERIFY(DesktopTest::prepare());
        const QString failed = DesktopTest::startTargets(QStringLiteral("Inserter"), m_targets);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
    }

    // Runs after each test and each data row, also after a failed one. The Inserter outlives them
    // all, so silent keys or a fixed accessibility answer left in place would change the results
    // of the next test.
    void cleanup()
    {
        Inserter::shared().setAccessibilityCheck({});
        Inserter::shared().setPasteKeys(nullptr);
    }

    void pastesIntoTheFieldAndRestoresTheClipboard_data()
    {
        QTest::addColumn<TargetProgram::Kind>("kind");
        QTest::addColumn<QByteArray>("widget");
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        using K = TargetProgram::Kind;
        // The rows cover the spacing rule as well as the toolkits: a word after "word" gets a
        // space before it, but an empty field, a leading comma and an existing space ("two " and
        // "three") get none.
        QTest::newRow("qt line edit after a word") << K::qt << QByteArray("line") << "word" << "next one" << "word next one";
        QTest::newRow("qt line edit, empty") << K::qt << QByteArray("line") << "" << "Hello" << "Hello";
        QTest::newRow("qt text edit before a comma") << K::qt << QByteArray("text") << "line one\nword" << ", then more" << "line one\nword, then more";
        QTest::newRow("qt text edit, non-Latin and emoji") << K::qt << QByteArray("text") << "Привет" << "мир 👋" << "Привет мир 👋";
        QTest::newRow("gtk entry after a word") << K::gtk << QByteArray("line") << "word" << "next" << "word next";
        QTest::newRow("gtk text view after a space") << K::gtk << QByteArray("text") << "two " << "three" << "two three";
    }

    void pastesIntoTheFieldAndRestoresTheClipboard()
    {
        QFETCH(TargetProgram::Kind, kind);
        QFETCH(QByteArray, widget);
        QFETCH(QString, content);
        QFETCH(QString, text);
        QFETCH(QString, expected);

        QVERIFY(qtTarget().command("copy-text " + TargetProgram::encoded(QStringLiteral("previous"))) == "ok");
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("previous"));
        TargetProgram &program = *m_targets[kind];
        focusField(program, widget, content);

        // The future is not waited for yet: the markers can be seen only between the placing of
        // the text and the return of the old contents, so they are checked while the insertion is
        // still running.
        QFuture<InsertResult> insertion = Inserter::shared().insert(text);
        // While the text is on the clipboard it carries the transient markers.
        QTRY_COMPARE(QGuiApplication::clipboard()->mimeData()->data(PastedText::passwordManagerHint),
                     QByteArray("secret"));
        QVERIFY(QGuiApplication::clipboard()->mimeData()->hasFormat(PastedText::transientType));

        QVERIFY(DesktopTest::waitFor(insertion));
        // The second member tells whether the text was left on the clipboard; it is false here
        // because the previous contents came back.
        QCOMPARE(insertion.result(), (InsertResult{InsertOutcome::typed, false}));
        QTRY_COMPARE(program.get(widget), expected);
        // Compared once, without polling: the old contents have to be back by the time the future
        // finishes.
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("previous"));
        QVERIFY(!QGuiApplication::clipboard()->mimeData()->hasFormat(PastedText::passwordManagerHint));
    }

    void restoresAnImage()
    {
        QVERIFY(qtTarget().command("copy-image 16 12") == "ok");
        QTRY_VERIFY(QGuiApplication::clipboard()->mimeData()->hasImage());
        focusField(qtTarget(), "line", QString());
        QFuture<InsertResult> insertion = Inserter::shared().insert(QStringLiteral("picture"));
        QVERIFY(DesktopTest::waitFor(insertion));
        QCOMPARE(insertion.result().outcome, InsertOutcome::typed);
        QTRY_COMPARE(qtTarget().get("line"), QStringLiteral("picture"));
        // Size and one pixel are compared because an image format alone would not show that the
        // picture's data came back too.
        const QImage image = QGuiApplication::clipboard()->image();
        QCOMPARE(image.size(), QSize(16, 12));
        QCOMPARE(QColor(image.pixel(3, 3)), QColor(20, 120, 220));
    }

    void anEmptyClipboardStaysEmpty()
    {
        QGuiApplication::clipboard()->clear();
        // Waits until no format is offered, so that the insertion finds an empty clipboard and not
        // the contents of the test before.
        QTRY_VERIFY(QGuiApplication::clipboard()->mimeData()->formats().isEmpty());
        focusField(qtTarget(), "line", QStringLiteral("a"));
        QFuture<InsertResult> insertion = Inserter::shared().insert(QStringLiteral("b"));
        QVERIFY(DesktopTest::waitFor(insertion));
        QTRY_COMPARE(qtTarget().get("line"), QStringLiteral("a b"));
        // With nothing to put back, the clipboard has to be emptied again; otherwise the inserted
        // "b" would stay there.
        QVERIFY(QGuiApplication::clipboard()->mimeData()->formats().isEmpty());
    }

    void leavesTheTextWhenItCannotType_data()
    {
        QTest::addColumn<bool>("accessibility");
        QTest::addColumn<QByteArray>("widget");
        QTest::addColumn<InsertOutcome>("outcome");
        QTest::newRow("no accessibility") << false << QByteArray("line") << InsertOutcome::clipboardNoAccessibility;
        QTest::newRow("a button") << true << QByteArray("button") << InsertOutcome::clipboardNoTextField;
        QTest::newRow("a read-only field") << true << QByteArray("readonly") << InsertOutcome::clipboardNoTextField;
    }

    void leavesTheTextWhenItCannotType()
    {
        QFETCH(bool, accessibility);
        QFETCH(QByteArray, widget);
        QFETCH(InsertOutcome, outcome);
        // focusField() writes only to "line" and "text", so in the button and read-only rows this
        // call is what gives the line field the content checked at the end.
        QVERIFY(qtTarget().set("line", QStringLiteral("untouched")));
        focusField(qtTarget(), widget, QStringLiteral("untouched"));
        // The answer is captured by value because the check stays in the shared Inserter until
        // cleanup(), after this function's locals are gone.
        Inserter::shared().setAccessibilityCheck([accessibility] { return accessibility; });
        QFuture<InsertResult> insertion = Inserter::shared().insert(QStringLiteral("kept"));
        QVERIFY(DesktopTest::waitFor(insertion));
        QCOMPARE(insertion.result(), (InsertResult{outcome, true}));
        const QMimeData *data = QGuiApplication::clipboard()->mimeData();
        QCOMPARE(data->text(), QStringLiteral("kept"));
        // Text left for the user is an ordinary copy; the markers belong only to text that is on
        // the clipboard for the moment of a paste.
        QVERIFY(!data->hasFormat(PastedText::passwordManagerHint));
        QVERIFY(!data->hasFormat(PastedText::transientType));
        QCOMPARE(qtTarget().get("line"), QStringLiteral("untouched"));
    }

    void aNewerCopyStays()
    {
        QVERIFY(qtTarget().command("copy-text previous") == "ok");
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("previous"));
        focusField(qtTarget(), "line", QString());
        QFuture<InsertResult> insertion = Inserter::shared().insert(QStringLiteral("typed"));
        QTRY_COMPARE(qtTarget().get("line"), QStringLiteral("typed"));
        // The text is already in the field, but the old contents are not back yet. The newer copy
        // has to fall into this gap, since only then could putting back "previous" overwrite it.
        QVERIFY(!insertion.isFinished());
        QVERIFY(qtTarget().command("copy-text newer") == "ok");
        QVERIFY(DesktopTest::waitFor(insertion));
        QCOMPARE(insertion.result(), (InsertResult{InsertOutcome::typed, false}));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("newer"));
    }

    void keepsTheTextWhenTheTargetNeverFetchedIt()
    {
        QVERIFY(qtTarget().command("copy-text previous") == "ok");
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("previous"));
        focusField(qtTarget(), "line", QString());
        // Replaced after the field has focus and before the insertion, so everything but the key
        // press is real. The field stays empty and the old clipboard must not replace "late",
        // which exists nowhere else.
        Inserter::shared().setPasteKeys(std::make_unique<SilentKeys>());
        QFuture<InsertResult> insertion = Inserter::shared().insert(QStringLiteral("late"));
        QVERIFY(DesktopTest::waitFor(insertion));
        // Nothing fetched it, so nothing was typed: the text is on the clipboard for the user.
        QCOMPARE(insertion.result(), (InsertResult{InsertOutcome::clipboardNoTextField, true}));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("late"));
        QCOMPARE(qtTarget().get("line"), QString());
    }

    // The contents put back are those of the other program, not X's questions about them: no
    // "TARGETS" among them, and no format twice.
    void restoresOnlyTheOwnersContents()
    {
        QVERIFY(qtTarget().command("copy-text " + TargetProgram::encoded(QStringLiteral("previous"))) == "ok");
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("previous"));
        focusField(qtTarget(), "line", QString());
        QFuture<InsertResult> insertion = Inserter::shared().insert(QStringLiteral("words"));
        QVERIFY(DesktopTest::waitFor(insertion));
        QCOMPARE(insertion.result(), (InsertResult{InsertOutcome::typed, false}));
        const QStringList formats = QGuiApplication::clipboard()->mimeData()->formats();
        QVERIFY2(!formats.contains(QStringLiteral("TARGETS")), qPrintable(formats.join(u' ')));
        // A set drops repeats, so the sizes agree only when each format is listed once: three
        // formats with one repeated would give 2 against 3.
        QCOMPARE(QSet<QString>(formats.begin(), formats.end()).size(), formats.size());
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("previous"));
    }

    // xterm pastes the primary selection with Shift+Insert, and has no key for the clipboard:
    // the text reaches it whole, and both selections come back afterwards.
    void pastesIntoXterm_data()
    {
        QTest::addColumn<QString>("program");
        QTest::newRow("xterm") << QStringLiteral("xterm");
        QTest::newRow("uxterm") << QStringLiteral("uxterm");
    }

    void pastesIntoXterm()
    {
        QFETCH(QString, program);
        QVERIFY(qtTarget().command("copy-text " + TargetProgram::encoded(QStringLiteral("previous"))) == "ok");
        QVERIFY(qtTarget().command("select-text " + TargetProgram::encoded(QStringLiteral("selected"))) == "ok");
        // The two selections get different texts, so that one put back in the place of the other
        // would be noticed in the last two checks.
        QTRY_COMPARE(QGuiApplication::clipboard()->text(QClipboard::Selection), QStringLiteral("selected"));

        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("OUT"));
        QProcess terminal;
        terminal.start(program, {QStringLiteral("-e"), QStringLiteral("sh"), QStringLiteral("-c"),
                                 QStringLiteral("cat > '%1'").arg(out)});
        QVERIFY(terminal.waitForStarted());
        // The shell creates OUT for the redirection before it runs cat, so the file's existence
        // shows that the terminal is up and its command has started.
        QVERIFY(DesktopTest::waitUntil([&] { return QFileInfo::exists(out); }));
        QVERIFY(DesktopTest::bringToFront(terminal.processId()));
        // Keeps the insertion from ending early with the outcome for missing accessibility, so the
        // test is about the terminal's paste key alone.
        Inserter::shared().setAccessibilityCheck([] { return true; });

        QFuture<InsertResult> insertion = Inserter::shared().insert(QStringLiteral("Dictated into a terminal"));
        QVERIFY(DesktopTest::waitFor(insertion));
        QCOMPARE(insertion.result(), (InsertResult{InsertOutcome::typed, false}));
        // The terminal hands its input to cat line by line. Return completes the line and adds the
        // "\n" expected below; Ctrl+D on the empty line after it is the end of the input, so cat,
        // the shell and the terminal exit. Without Return, Ctrl+D would only pass the text on and
        // cat would keep waiting.
        DesktopTest::pressKey(XK_Return);
        DesktopTest::pressKey(XK_d, {XK_Control_L});
        QVERIFY(terminal.waitForFinished(10000));
        QFile written(out);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), QByteArray("Dictated into a terminal\n"));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("previous"));
        QCOMPARE(QGuiApplication::clipboard()->text(QClipboard::Selection), QStringLiteral("selected"));
    }

    // A layout without a Latin V anywhere: the paste key still reaches the field, and the
    // keyboard's mapping is as it was afterwards.
    void pastesWhateverTheLayout_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<TargetProgram::Kind>("kind");
        // Three layouts with two toolkits each give six rows, named like "Greek, gtk" from the
        // layout and the kind's name.
        for (const auto &[name, layout] : {std::pair{"Russian", "ru"}, {"Greek", "gr"}, {"Arabic", "ara"}}) {
            for (const TargetProgram::Kind kind : {TargetProgram::Kind::qt, TargetProgram::Kind::gtk})
                QTest::addRow("%s, %s", name, qPrintable(TargetProgram::kindName(kind)))
                    << QString::fromLatin1(layout) << kind;
        }
    }

    void pastesWhateverTheLayout()
    {
        QFETCH(QString, layout);
        QFETCH(TargetProgram::Kind, kind);
        const auto setLayout = [](const QString &name) {
            return QProcess::execute(QStringLiteral("setxkbmap"), {QStringLiteral("-layout"), name}) == 0;
        };
        // Opens a connection of its own for each question, because Xlib keeps a copy of the
        // keyboard mapping per connection and an older one could answer from before the change.
        // The result is 0 when no key carries a "v".
        const auto keycodeOfV = [] {
            Display *display = XOpenDisplay(nullptr);
            const KeyCode key = display ? XKeysymToKeycode(display, XK_v) : 0;
            if (display)
                XCloseDisplay(display);
            return key;
        };
        // Set up before the layout changes, so that each way out of the function brings "us" back;
        // the layout belongs to the whole X server and would reach the later tests.
        auto back = qScopeGuard([&] { setLayout(QStringLiteral("us")); });
        QVERIFY(setLayout(layout));
        // Makes sure the row tests what it claims: with a "v" on some key, an ordinary Ctrl+V
        // would do. The same check at the end shows that no mapping made for the paste has stayed
        // behind.
        QCOMPARE(keycodeOfV(), KeyCode(0));
        QVERIFY(qtTarget().command("copy-text " + TargetProgram::encoded(QStringLiteral("previous"))) == "ok");
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("previous"));
        TargetProgram &program = *m_targets[kind];
        focusField(program, "line", QStringLiteral("word"));

        QFuture<InsertResult> insertion = Inserter::shared().insert(QStringLiteral("in any layout"));
        QVERIFY(DesktopTest::waitFor(insertion));
        QCOMPARE(insertion.result(), (InsertResult{InsertOutcome::typed, false}));
        QCOMPARE(program.get("line"), QStringLiteral("word in any layout"));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("previous"));
        QCOMPARE(keycodeOfV(), KeyCode(0));
    }

    // The program that owns the clipboard has stopped answering: the snapshot gives up within
    // its limit on a worker while the main thread goes on, the text is typed and stays on the
    // clipboard, as the result says.
    void aStoppedClipboardOwnerDoesNotHoldUpTheMainThread()
    {
        QVERIFY(qtTarget().command("copy-text " + TargetProgram::encoded(QStringLiteral("previous"))) == "ok");
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("previous"));
        // The Qt program owns the clipboard and is about to be stopped, so the text has to go to
        // the GTK one.
        TargetProgram &gtk = *m_targets[TargetProgram::Kind::gtk];
        focusField(gtk, "line", QString());

        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
        ticker.start(10);
        // A stopped process keeps its X connection and so still owns the clipboard, but it answers
        // no request for the contents. That is a harder case than a program that has quit.
        QCOMPARE(::kill(pid_t(qtTarget().processId()), SIGSTOP), 0);
        QFuture<InsertResult> insertion = Inserter::shared().insert(QStringLiteral("goes on"));
        const bool typed = DesktopTest::waitUntil([&] { return gtk.get("line") == QStringLiteral("goes on"); });
        // Taken as soon as the text shows in the field, so ticks from the rest of the insertion do
        // not count.
        const int ticksBeforeThePaste = ticks;
        const bool finished = DesktopTest::waitFor(insertion);
        ::kill(pid_t(qtTarget().processId()), SIGCONT);
        // Checked only after the owner runs again; a failure before that would leave the Qt
        // program stopped for all later tests.
        QVERIFY(typed && finished);
        // The timer fires only while the main thread's event loop runs, so three ticks of 10 ms
        // stand for about 30 ms in which it was free.
        QVERIFY2(ticksBeforeThePaste >= 3, qPrintable(QString::number(ticksBeforeThePaste)));
        // Typed and left on the clipboard at once: the old contents could not be read, so there is
        // nothing to put back in place of the text.
        QCOMPARE(insertion.result(), (InsertResult{InsertOutcome::typed, true}));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("goes on"));
    }

    // The accessibility bus has stopped answering: its reading is asked on a worker, so the
    // main thread goes on, and the insertion and the field reading still end.
    void aStoppedAccessibilityBusDoesNotHoldUpTheMainThread()
    {
        // The session bus names the process that owns the accessibility bus's name; its id is
        // needed to stop it and to let it go on.
        QDBusReply<uint> owner = QDBusConnection::sessionBus().interface()->servicePid(QStringLiteral("org.a11y.Bus"));
        QVERIFY(owner.isValid() && owner.value() > 0);
        focusField(qtTarget(), "line", QString());

        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
        ticker.start(10);
        QCOMPARE(::kill(pid_t(owner.value()), SIGSTOP), 0);
        QFuture<InsertResult> insertion = Inserter::shared().insert(QStringLiteral("bus"));
        QFuture<FinalPeriod::Field> field = FinalPeriod::focusedField();
        // The timer ticks while the reading is still out.
        const int ticksAtTheStart = ticks;
        bool tickedWhileAsking = false;
        // Ends at the third further tick, about 30 ms on, and notes whether both futures were
        // still open then. It also ends when both finish sooner, and in that case the flag stays
        // false and the test fails.
        DesktopTest::waitUntil([&] {
            if (ticks >= ticksAtTheStart + 3)
                tickedWhileAsking = !insertion.isFinished() && !field.isFinished();
            return ticks >= ticksAtTheStart + 3 || (insertion.isFinished() && field.isFinished());
        });
        const bool settled = DesktopTest::waitFor(insertion) && DesktopTest::waitFor(field);
        ::kill(pid_t(owner.value()), SIGCONT);
        QVERIFY(tickedWhileAsking);
        QVERIFY(settled);
        QVERIFY(!field.isCanceled());
        // Whether the text can be typed without the bus is left open here; the result only has to
        // agree with itself, with the text on the clipboard exactly when it was not typed.
        QCOMPARE(insertion.result().textLeftOnClipboard, insertion.result().outcome != InsertOutcome::typed);
    }

    void insertsOneAtATime()
    {
        focusField(qtTarget(), "line", QStringLiteral("word"));
        QFuture<InsertResult> first = Inserter::shared().insert(QStringLiteral("one"));
        // Asked for while the first is still running. Only the second is waited for, so the first
        // being finished shows the order, and "word one two" shows that the second read the field
        // after the first had changed it.
        QFuture<InsertResult> second = Inserter::shared().insert(QStringLiteral("two"));
        QVERIFY(DesktopTest::waitFor(second));
        QVERIFY(first.isFinished());
        QTRY_COMPARE(qtTarget().get("line"), QStringLiteral("word one two"));
    }

    void aHeldModifierDoesNotLeak()
    {
        focusField(qtTarget(), "line", QString());
        Display *display = XOpenDisplay(nullptr);
        QVERIFY(display);
        const KeyCode shift = XKeysymToKeycode(display, XK_Shift_L);
        const KeyCode alt = XKeysymToKeycode(display, XK_Alt_L);
        XTestFakeKeyEvent(display, shift, True, CurrentTime);
        XTestFakeKeyEvent(display, alt, True, CurrentTime);
        // Waits until the X server has handled both presses; they go through a connection of their
        // own and could otherwise arrive after the paste key.
        XSync(display, False);
        QFuture<InsertResult> insertion = Inserter::shared().insert(QStringLiteral("plain"));
        const bool finished = DesktopTest::waitFor(insertion);
        // Released before any check, since keys held through XTest stay down for the whole server
        // and would spoil the tests that follow.
        XTestFakeKeyEvent(display, alt, False, CurrentTime);
        XTestFakeKeyEvent(display, shift, False, CurrentTime);
        XCloseDisplay(display);
        QVERIFY(finished);
        QTRY_COMPARE(qtTarget().get("line"), QStringLiteral("plain"));
    }

    // In front of our own window the paste reaches only a text field of it that has focus;
    // anywhere else the text stays on the clipboard, and the result says so.
    // A window that tells the accessibility bus nothing and takes no paste: the key typed
    // nothing, and the result says the text is on the clipboard.
    void aPasteNobodyTakesIsNotReportedTyped()
    {
        QProcess message;
        message.start(QStringLiteral("xmessage"), {QStringLiteral("-name"), QStringLiteral("wendlow-silent"),
                                                   QStringLiteral("Nothing to paste into")});
        QVERIFY(message.waitForStarted());
        // Looks at the window class because -name changes only the instance name. The insertion
        // must not start before this window is in front, or the text would go to the program that
        // was there before.
        const auto inFront = [] {
            const auto front = Workspace::shared().frontmost();
            return front && front->windowClass == QLatin1String("Xmessage");
        };
        QVERIFY(DesktopTest::waitUntil(inFront));
        QFuture<InsertResult> insertion = Inserter::shared().insert(QStringLiteral("into nothing"));
        QVERIFY(DesktopTest::waitFor(insertion));
        message.kill();
        message.waitForFinished();
        QCOMPARE(insertion.result(), (InsertResult{InsertOutcome::clipboardNoTextField, true}));
        // As it was placed: after the last field read, with its space before.
        QCOMPARE(QGuiApplication::clipboard()->text().trimmed(), QStringLiteral("into nothing"));
    }

    void ownWindowRaisedWhileTheTextIsPlaced_data()
    {
        QTest::addColumn<bool>("editable");
        QTest::newRow("nothing that takes text has focus") << false;
        QTest::newRow("its text field has focus") << true;
    }

    // The field was read in another program, then Wendlow's own window came to the front while
    // the clipboard's contents were being kept: the text is typed where focus is, or the result
    // says it is on the clipboard; never neither.
    void ownWindowRaisedWhileTheTextIsPlaced()
    {
        QFETCH(bool, editable);
        QVERIFY(qtTarget().command("copy-text " + TargetProgram::encoded(QStringLiteral("previous"))) == "ok");
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("previous"));
        TargetProgram &gtk = *m_targets[TargetProgram::Kind::gtk];
        focusField(gtk, "line", QString());

        // The clipboard's owner is stopped: keeping its contents waits while the own window comes
        // to the front.
        QCOMPARE(::kill(pid_t(qtTarget().processId()), SIGSTOP), 0);
        QFuture<InsertResult> insertion = Inserter::shared().insert(QStringLiteral("where focus is"));
        OwnWindow own(editable);
        // Kept for later instead of being checked here: a failed check would return while the
        // clipboard's owner is still stopped.
        const bool raised = own.bringToFront();
        ::kill(pid_t(qtTarget().processId()), SIGCONT);
        QVERIFY(raised);
        QVERIFY(DesktopTest::waitFor(insertion));
        // Where the text went depends on when the window came to the front (before the paste or
        // after it); it went to one place only, and the result says which.
        const QString text = QStringLiteral("where focus is");
        const bool inField = gtk.get("line") == text;
        const bool inOwn = own.pasted() == text;
        if (insertion.result().outcome == InsertOutcome::typed) {
            // True only when exactly one place has the text; both or neither would fail.
            QVERIFY(inField != inOwn);
            // A window without a text field cannot have taken the paste, so a typed outcome then
            // has to mean the GTK field.
            QVERIFY(editable || inField);
        } else {
            QCOMPARE(insertion.result(), (InsertResult{InsertOutcome::clipboardNoTextField, true}));
            QVERIFY(!inField && !inOwn);
            QCOMPARE(QGuiApplication::clipboard()->text(), text);
        }
    }

    void ownWindow_data()
    {
        QTest::addColumn<bool>("editable");
        QTest::addColumn<InsertResult>("result");
        QTest::newRow("nothing that takes text has focus") << false << InsertResult{InsertOutcome::clipboardNoTextField, true};
        QTest::newRow("its text field has focus") << true << InsertResult{InsertOutcome::typed, false};
    }

    void ownWindow()
    {
        QFETCH(bool, editable);
        QFETCH(InsertResult, result);
        QVERIFY(qtTarget().command("copy-text " + TargetProgram::encoded(QStringLiteral("previous"))) == "ok");
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("previous"));
        // Here the own window is in front before the insertion starts, so the outcome is fixed by
        // whether it has a text field, unlike in the test above where the two race.
        OwnWindow own(editable);
        QVERIFY(own.bringToFront());
        QFuture<InsertResult> insertion = Inserter::shared().insert(QStringLiteral("own words"));
        QVERIFY(DesktopTest::waitFor(insertion));
        QCOMPARE(insertion.result(), result);
        QCOMPARE(own.pasted(), editable ? QStringLiteral("own words") : QString());
        QCOMPARE(QGuiApplication::clipboard()->text(), editable ? QStringLiteral("previous") : QStringLiteral("own words"));
    }

private:
    TargetProgram &qtTarget() { return *m_targets[TargetProgram::Kind::qt]; }

    void focusField(TargetProgram &program, const QByteArray &widget, const QString &content)
    {
        QVERIFY(DesktopTest::bringToFront(program));
        QVERIFY(program.focus(widget));
        const bool text = widget == "line" || widget == "text";
        // Set after focusing, because a GTK entry selects its text when it takes focus and the
        // paste would replace the selection instead of following it.
        if (text)
            QVERIFY(program.set(widget, content));
        // Setting the field and seeing it on the accessibility bus are two things. Without this
        // wait the Inserter could read the old caret or the old field and choose the wrong spacing
        // or outcome.
        const FocusedElement element = DesktopTest::readUntil([&](const FocusedElement &e) {
            if (!e.present || e.processId != program.processId())
                return false;
            if (widget == "button")
                return e.role == FocusedElement::Role::button;
            // The read-only field keeps its own content, so its state is waited for and not a
            // caret position.
            if (widget == "readonly")
                return e.readOnlyState;
            // The caret is counted in whole code points, as toUcs4() does: "мир 👋" would end at 5,
            // though a QString counts 6. The multi-line state tells "text" from "line", which may
            // hold the same content.
            return e.selectionStart == int(content.toUcs4().size())
                   && e.multiLineState == (widget == "text");
        });
        QVERIFY2(element.present, qPrintable(DesktopTest::describe(element)));
    }

    DesktopTest::Targets m_targets;
};

WENDLOW_TEST_MAIN_WITH(InserterTest, QGuiApplication)
#include "tst_Inserter.moc"
