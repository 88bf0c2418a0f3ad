/*
 * Gives desktop tests their waiting, focus reading, window activation and key presses. The waits
 * poll a condition and run a short event loop between polls, so events and asynchronous replies
 * still arrive on the calling thread. Focus readings come from the shared focus tracker, which has
 * to be started by the preparation step first, and activation goes through the shared workspace.
 * Key presses go straight to the X server over a connection of their own.
 */
#include "DesktopTest.h"

#include "InsertKit/AccessibilityAccess.h"
#include "InsertKit/FocusTracker.h"
#include "InsertKit/Workspace.h"

#include <QDebug>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

bool DesktopTest::available()
{
    return qEnvironmentVariableIsSet("WENDLOW_DESKTOP_SESSION");
}

bool DesktopTest::prepare()
{
    FocusTracker::shared().start();
    return AccessibilityAccess::setBusEnabled(true);
}

bool DesktopTest::waitFor(const QFuture<void> &future, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!future.isFinished() && !deadline.hasExpired()) {
        QEventLoop loop;
        // The timer ends the local loop after 10 ms, so the future and the deadline are looked at
        // again even when no event arrives.
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return future.isFinished();
}

FocusedElement DesktopTest::readUntil(const std::function<bool(const FocusedElement &)> &check,
                                      int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    FocusedElement element;
    // The body runs before the deadline is tested, so at least one reading is tried whatever the
    // timeout.
    do {
        QFuture<FocusedElement> reading = FocusTracker::shared().focusedElement();
        // A reading stuck for 5 seconds ends the whole call with the previous element, or a
        // default one in the first round. Callers therefore have to check what they get.
        if (!waitFor(reading, 5000))
            return element;
        element = reading.result();
        if (check(element))
            return element;
        QEventLoop loop;
        QTimer::singleShot(50, &loop, &QEventLoop::quit);
        loop.exec();
    } while (!deadline.hasExpired());
    return element;
}

QString DesktopTest::startTargets(const QString &title, Targets &targets)
{
    for (auto kind : {TargetProgram::Kind::qt, TargetProgram::Kind::gtk}) {
        auto target = std::make_unique<TargetProgram>(kind, title);
        if (!target->start())
            return TargetProgram::kindName(kind);
        // Stored only once started: if the second kind fails, the first stays in the map, running
        // and owned by the caller.
        targets[kind] = std::move(target);
    }
    return QString();
}

qint64 DesktopTest::frontmostProcess()
{
    const auto front = Workspace::shared().frontmost();
    return front ? front->processId : 0;
}

QString DesktopTest::describe(const FocusedElement &e)
{
    QString text;
    // Absent optional values print as -1, an empty string or an empty rectangle.
    QDebug(&text) << "present" << e.present << "pid" << e.processId << "role" << int(e.role)
                  << "editable" << e.editableState << "single" << e.singleLineState << "multi"
                  << e.multiLineState << "readOnly" << e.readOnlyState << "text" << e.hasTextInterface << "editableText"
                  << e.hasEditableTextInterface << "start" << e.selectionStart.value_or(-1)
                  << "length" << e.selectionLength << "before" << e.characterBefore.value_or(QString())
                  << "beforeBounds" << e.characterBeforeBounds.value_or(QRect()) << "atBounds"
                  << e.characterAtBounds.value_or(QRect()) << "frame" << e.frame.value_or(QRect());
    return text;
}

bool DesktopTest::bringToFront(const TargetProgram &program)
{
    return bringToFront(program.processId());
}

bool DesktopTest::bringToFront(qint64 processId)
{
    RunningApplication application;
    application.processId = processId;
    // A bound, not a wait: on a loaded machine the window manager can take long to answer.
    QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired()) {
        if (frontmostProcess() == processId)
            return true;
        // Asked again in each round, about every 100 ms, until the window is in front.
        Workspace::shared().activate(application);
        QEventLoop loop;
        QTimer::singleShot(100, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return false;
}

bool DesktopTest::waitUntil(const std::function<bool()> &check, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // The check comes before the deadline, so a condition that already holds succeeds even with a
    // timeout of 0.
    while (!check()) {
        if (deadline.hasExpired())
            return false;
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

void DesktopTest::pressKey(unsigned long keysym, const QList<unsigned long> &modifiers)
{
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return;
    for (const unsigned long modifier : modifiers)
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, modifier), True, CurrentTime);
    // A keysym is mapped to a physical key without its Shift level, so a capital letter needs
    // Shift among the modifiers.
    const KeyCode key = XKeysymToKeycode(display, keysym);
    XTestFakeKeyEvent(display, key, True, CurrentTime);
    XTestFakeKeyEvent(display, key, False, CurrentTime);
    // Released in reverse order: Control, Shift and V go down in that order, then V, Shift and
    // Control come up.
    for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it)
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, *it), False, CurrentTime);
    // Waits until the server has processed the events before the connection closes.
    XSync(display, False);
    XCloseDisplay(display);
}
