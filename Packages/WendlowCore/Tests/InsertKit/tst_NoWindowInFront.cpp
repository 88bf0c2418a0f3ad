// With no window in front there is no field: the text stays on the clipboard and the result
// says so, also while the window manager still names a window that has gone.
#include "DesktopTest.h"
#include "InsertKit/Inserter.h"
#include "InsertKit/Workspace.h"
#include "TargetProgram.h"
#include "TestEnvironment.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QtTest>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

int ignoreErrors(Display *, XErrorEvent *)
{
    return 0;
}

// Whether the window manager's active window is one that no longer exists.
bool activeWindowIsGone()
{
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    bool gone = false;
    if (XGetWindowProperty(display, DefaultRootWindow(display), XInternAtom(display, "_NET_ACTIVE_WINDOW", False), 0,
                           1, False, XA_WINDOW, &type, &format, &count, &after, &data) == Success && data && count == 1) {
        const Window window = *reinterpret_cast<unsigned long *>(data);
        auto previous = XSetErrorHandler(ignoreErrors);
        XWindowAttributes attributes;
        gone = window != 0 && XGetWindowAttributes(display, window, &attributes) == 0;
        XSync(display, False);
        XSetErrorHandler(previous);
    }
    if (data)
        XFree(data);
    XCloseDisplay(display);
    return gone;
}

} // namespace

class NoWindowInFrontTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        if (!DesktopTest::available())
            QSKIP("needs scripts/desktop-session");
        QVERIFY(DesktopTest::prepare());
    }

    void theLastWindowClosed()
    {
        {
            TargetProgram program(TargetProgram::Kind::qt, QStringLiteral("Last window"));
            QVERIFY(program.start());
            QVERIFY(DesktopTest::bringToFront(program));
            QVERIFY(program.focus("line"));
        }
        // Openbox goes on naming the window that has gone.
        QVERIFY(DesktopTest::waitUntil(activeWindowIsGone));
        QVERIFY(!Workspace::shared().frontmost());

        QGuiApplication::clipboard()->setText(QStringLiteral("previous"));
        QFuture<InsertResult> insertion = Inserter::shared().insert(QStringLiteral("nowhere to go"));
        QVERIFY(DesktopTest::waitFor(insertion));
        QCOMPARE(insertion.result(), (InsertResult{InsertOutcome::clipboardNoTextField, true}));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("nowhere to go"));
    }
};

WENDLOW_TEST_MAIN_WITH(NoWindowInFrontTest, QGuiApplication)
#include "tst_NoWindowInFront.moc"
