// Brings back the application that had focus, over the real window manager.
#include "DesktopTest.h"
#include "InsertKit/FocusReturn.h"
#include "InsertKit/Workspace.h"
#include "OwnWindow.h"
#include "TargetProgram.h"
#include "TestEnvironment.h"

#include <QGuiApplication>
#include <QtTest>

#include <memory>

// Two programs stay open for the whole run and are brought to the front in turn, while each test
// makes its own FocusReturn, so no remembered application passes from one test to the next. What
// is in front when start() is called matters: another program there is remembered at once, this
// process is not. The returned future tells the cases apart: it is still unfinished when a switch
// is under way and already finished when there is nothing to do. The frontmost process is then
// compared to show where focus really went.
class FocusReturnTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        if (!DesktopTest::available())
            QSKIP("needs scripts/desktop-session");
        m_editor = std::make_unique<TargetProgram>(TargetProgram::Kind::qt, QStringLiteral("Editor"));
        m_other = std::make_unique<TargetProgram>(TargetProgram::Kind::gtk, QStringLiteral("Other"));
        QVERIFY(m_editor->start());
        QVERIFY(m_other->start());
    }

    void returnsToTheApplicationThatHadFocus()
    {
        QVERIFY(DesktopTest::bringToFront(*m_editor));
        FocusReturn focusReturn(&Workspace::shared());
        focusReturn.start();
        OwnWindow own(false);
        QVERIFY(own.bringToFront());
        QCOMPARE(focusReturn.lastExternalApp()->processId, m_editor->processId());

        QFuture<void> returning = focusReturn.returnFocusIfNeeded();
        // The switch needs the window manager's answer, so it can't be complete before the event
        // loop has run again.
        QVERIFY(!returning.isFinished());
        QVERIFY(DesktopTest::waitFor(returning));
        QCOMPARE(DesktopTest::frontmostProcess(), m_editor->processId());
    }

    void doesNothingWhenAnotherApplicationIsInFront()
    {
        QVERIFY(DesktopTest::bringToFront(*m_editor));
        FocusReturn focusReturn(&Workspace::shared());
        focusReturn.start();
        QVERIFY(DesktopTest::bringToFront(*m_other));
        // The change of front window arrives through the event loop; the remembered process moves
        // from the editor to the other program only then.
        QTRY_COMPARE(focusReturn.lastExternalApp()->processId, m_other->processId());
        QFuture<void> returning = focusReturn.returnFocusIfNeeded();
        QVERIFY(returning.isFinished());
        QCOMPARE(DesktopTest::frontmostProcess(), m_other->processId());
    }

    void ownActivationsKeepTheLastOtherApplication()
    {
        QVERIFY(DesktopTest::bringToFront(*m_editor));
        FocusReturn focusReturn(&Workspace::shared());
        focusReturn.start();
        QVERIFY(DesktopTest::bringToFront(*m_other));
        QTRY_COMPARE(focusReturn.lastExternalApp()->processId, m_other->processId());
        OwnWindow own(false);
        QVERIFY(own.bringToFront());
        QCOMPARE(focusReturn.lastExternalApp()->processId, m_other->processId());
        QVERIFY(DesktopTest::waitFor(focusReturn.returnFocusIfNeeded()));
        QCOMPARE(DesktopTest::frontmostProcess(), m_other->processId());
    }

    void nothingWhenOnlyThisApplicationWasActive()
    {
        // The own window must be in front before start(), or the program left in front by the
        // previous test would be remembered.
        OwnWindow own(false);
        QVERIFY(own.bringToFront());
        FocusReturn focusReturn(&Workspace::shared());
        focusReturn.start();
        QVERIFY(!focusReturn.lastExternalApp());
        QVERIFY(focusReturn.returnFocusIfNeeded().isFinished());
        QCOMPARE(DesktopTest::frontmostProcess(), Workspace::ownProcessId());
    }

    void nothingWhenTheApplicationQuit()
    {
        auto gone = std::make_unique<TargetProgram>(TargetProgram::Kind::qt, QStringLiteral("Gone"));
        QVERIFY(gone->start());
        QVERIFY(DesktopTest::bringToFront(*gone));
        FocusReturn focusReturn(&Workspace::shared());
        focusReturn.start();
        OwnWindow own(false);
        QVERIFY(own.bringToFront());
        // The program goes away only after it was remembered and the own window took the front, so
        // a stale process id is what gets tested.
        gone.reset();
        QVERIFY(focusReturn.returnFocusIfNeeded().isFinished());
        QCOMPARE(DesktopTest::frontmostProcess(), Workspace::ownProcessId());
    }

    void nothingWhenOwnTextFieldHasFocus()
    {
        QVERIFY(DesktopTest::bringToFront(*m_editor));
        FocusReturn focusReturn(&Workspace::shared());
        focusReturn.start();
        OwnWindow own(true);
        QVERIFY(own.bringToFront());
        // Qt can learn of the focus later than the window manager reports the window in front.
        // Without this wait the text field might not count as focused yet.
        QTRY_VERIFY(QGuiApplication::focusWindow() == &own);
        QVERIFY(focusReturn.returnFocusIfNeeded().isFinished());
        QCOMPARE(DesktopTest::frontmostProcess(), Workspace::ownProcessId());
    }

private:
    std::unique_ptr<TargetProgram> m_editor;
    std::unique_ptr<TargetProgram> m_other;
};

WENDLOW_TEST_MAIN_WITH(FocusReturnTest, QGuiApplication)
#include "tst_FocusReturn.moc"
