// Focus given before tracking began is found in the application's tree.
#include "DesktopTest.h"
#include "InsertKit/AccessibilityAccess.h"
#include "InsertKit/FinalPeriod.h"
#include "TargetProgram.h"
#include "TestEnvironment.h"

#include <QGuiApplication>
#include <QtTest>

Q_DECLARE_METATYPE(TargetProgram::Kind)

class FocusSearchTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void findsFocusGivenBeforeTracking_data()
    {
        QTest::addColumn<TargetProgram::Kind>("kind");
        QTest::newRow("qt") << TargetProgram::Kind::qt;
        QTest::newRow("gtk") << TargetProgram::Kind::gtk;
    }

    void findsFocusGivenBeforeTracking()
    {
        if (!DesktopTest::available())
            QSKIP("needs scripts/desktop-session");
        QFETCH(TargetProgram::Kind, kind);
        TargetProgram program(kind, QStringLiteral("Focused before"));
        QVERIFY(program.start());
        QVERIFY(DesktopTest::bringToFront(program));
        QVERIFY(program.focus("text"));
        QVERIFY(program.set("text", QStringLiteral("earlier")));
        QVERIFY(AccessibilityAccess::setBusEnabled(true));

        // Tracking starts only now (the first reading starts it), after the focus event.
        const FocusedElement element = DesktopTest::readUntil([&](const FocusedElement &e) {
            // Each reading asks several things; on a busy machine one answer can time out.
            return e.present && e.processId == program.processId() && e.selectionStart == 7
                   && e.characterBefore.has_value();
        });
        QVERIFY2(element.present && element.processId == program.processId(),
                 qPrintable(DesktopTest::describe(element)));
        QCOMPARE(FinalPeriod::field(true, element), FinalPeriod::Field::multiLine);
        QCOMPARE(element.characterBefore.value_or(QString()), QStringLiteral("r"));
    }
};

WENDLOW_TEST_MAIN_WITH(FocusSearchTest, QGuiApplication)
#include "tst_FocusSearch.moc"
