#pragma once

#include "InsertKit/FocusedElement.h"
#include "TargetProgram.h"

#include <QFuture>
#include <QList>
#include <QString>

#include <functional>
#include <map>
#include <memory>

// Helpers of the tests that run inside scripts/desktop-session.
namespace DesktopTest {

// True inside the headless desktop; tests skip themselves elsewhere.
bool available();

// Switches the accessibility bus on and starts following focus.
bool prepare();

// Waits for a future while the event loop runs; false on timeout.
bool waitFor(const QFuture<void> &future, int timeoutMs = 10000);

template<typename T>
bool waitFor(const QFuture<T> &future, int timeoutMs = 10000)
{
    return waitFor(QFuture<void>(future), timeoutMs);
}

// Runs the event loop until the check holds; false on timeout.
bool waitUntil(const std::function<bool()> &check, int timeoutMs = 10000);

// Reads the focused element until the check holds (focus events arrive asynchronously).
FocusedElement readUntil(const std::function<bool(const FocusedElement &)> &check, int timeoutMs = 10000);

// One target program of each kind.
using Targets = std::map<TargetProgram::Kind, std::unique_ptr<TargetProgram>>;

// Starts a Qt and a GTK target with that title into `targets`; the name of the kind that did not
// start, empty when both did.
QString startTargets(const QString &title, Targets &targets);

// Activates the program's window and waits until it is in front.
bool bringToFront(const TargetProgram &program);
bool bringToFront(qint64 processId);

// Presses and releases a key through XTest, with the modifiers given held around it.
void pressKey(unsigned long keysym, const QList<unsigned long> &modifiers = {});

// The process whose window is active, 0 when none.
qint64 frontmostProcess();

QString describe(const FocusedElement &element);

} // namespace DesktopTest
