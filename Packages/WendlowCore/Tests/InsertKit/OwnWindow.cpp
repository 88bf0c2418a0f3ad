/*
 * Acts as a text field inside the test process: it answers input-method queries from its editable
 * flag and collects the clipboard's text on each paste shortcut. Bringing it to the front has to
 * succeed before keys can reach it.
 */
#include "OwnWindow.h"

#include "DesktopTest.h"
#include "InsertKit/Workspace.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodQueryEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QTest>

OwnWindow::OwnWindow(bool editable) : m_editable(editable)
{
    setTitle(QStringLiteral("Own window"));
    resize(200, 120);
}

bool OwnWindow::bringToFront()
{
    show();
    if (!QTest::qWaitForWindowExposed(this))
        return false;
    RunningApplication own;
    own.processId = Workspace::ownProcessId();
    own.window = winId();
    // Up to 100 rounds of 100 ms, about 10 seconds. Both conditions count, because the window
    // manager's active window and Qt's own focus can change at different moments.
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (DesktopTest::frontmostProcess() == own.processId && QGuiApplication::focusWindow() == this)
            return true;
        Workspace::shared().activate(own);
        QTest::qWait(100);
    }
    return false;
}

bool OwnWindow::event(QEvent *event)
{
    if (event->type() == QEvent::InputMethodQuery) {
        auto *query = static_cast<QInputMethodQueryEvent *>(event);
        query->setValue(Qt::ImEnabled, m_editable);
        query->setValue(Qt::ImReadOnly, false);
        return true;
    }
    return QWindow::event(event);
}

void OwnWindow::keyPressEvent(QKeyEvent *event)
{
    // Text is appended, so two pastes of "a" leave "aa".
    if (m_editable && event->matches(QKeySequence::Paste))
        m_pasted += QGuiApplication::clipboard()->text();
}
