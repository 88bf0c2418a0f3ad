// Reads the focused element of real X clients through the accessibility bus: the field kind, the
// text target, the character before the caret and the typing spot.
#include "DesktopTest.h"
#include "InsertKit/FinalPeriod.h"
#include "InsertKit/FocusedTextTarget.h"
#include "InsertKit/FocusTracker.h"
#include "InsertKit/Spacing.h"
#include "InsertKit/TypingSpot.h"
#include "InsertKit/Workspace.h"
#include "TargetProgram.h"
#include "TestEnvironment.h"

#include <csignal>

#include <QGuiApplication>
#include <QtTest>

Q_DECLARE_METATYPE(TargetProgram::Kind)
Q_DECLARE_METATYPE(FinalPeriod::Field)
Q_DECLARE_METATYPE(FocusedTextTarget::Value)

class FocusedFieldTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        if (!DesktopTest::available())
            QSKIP("needs scripts/desktop-session");
        QVERIFY(DesktopTest::prepare());
        const QString failed = DesktopTest::startTargets(QStringLiteral("Focused field"), m_targets);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
    }

    void readsTheFocusedElement_data()
    {
        QTest::addColumn<TargetProgram::Kind>("kind");
        QTest::addColumn<QByteArray>("widget");
        QTest::addColumn<QString>("content");
        QTest::addColumn<FinalPeriod::Field>("field");
        QTest::addColumn<FocusedTextTarget::Value>("target");
        QTest::addColumn<QString>("before");  // empty: none
        QTest::addColumn<TypingSpot::Kind>("spot");

        using K = TargetProgram::Kind;
        using F = FinalPeriod::Field;
        const auto caret = TypingSpot::Kind::caret;
        const auto field = TypingSpot::Kind::field;
        QTest::newRow("qt line edit after a word") << K::qt << QByteArray("line") << "word" << F::singleLine << FocusedTextTarget::editable << "d" << caret;
        QTest::newRow("qt line edit, empty") << K::qt << QByteArray("line") << "" << F::singleLine << FocusedTextTarget::editable << "" << field;
        QTest::newRow("qt text edit after a line break") << K::qt << QByteArray("text") << "first\n" << F::multiLine << FocusedTextTarget::editable << "\n" << field;
        QTest::newRow("qt text edit after an accent") << K::qt << QByteArray("text") << "café" << F::multiLine << FocusedTextTarget::editable << "é" << caret;
        QTest::newRow("qt read-only line edit") << K::qt << QByteArray("readonly") << QString() << F::unknown << FocusedTextTarget::notEditable << "y" << caret;
        QTest::newRow("qt button") << K::qt << QByteArray("button") << QString() << F::unknown << FocusedTextTarget::notEditable << "" << field;
        QTest::newRow("gtk entry after a word") << K::gtk << QByteArray("line") << "word" << F::singleLine << FocusedTextTarget::editable << "d" << caret;
        QTest::newRow("gtk text view after a parenthesis") << K::gtk << QByteArray("text") << "two (" << F::multiLine << FocusedTextTarget::editable << "(" << caret;
        QTest::newRow("gtk button") << K::gtk << QByteArray("button") << QString() << F::unknown << FocusedTextTarget::notEditable << "" << field;
    }

    void readsTheFocusedElement()
    {
        QFETCH(TargetProgram::Kind, kind);
        QFETCH(QByteArray, widget);
        QFETCH(QString, content);
        QFETCH(FinalPeriod::Field, field);
        QFETCH(FocusedTextTarget::Value, target);
        QFETCH(QString, before);
        QFETCH(TypingSpot::Kind, spot);

        TargetProgram &program = *m_targets[kind];
        QVERIFY(DesktopTest::bringToFront(program));
        QVERIFY(program.focus(widget));
        // After focusing: a GTK entry selects its text when it takes focus.
        if (widget != "readonly" && widget != "button")
            QVERIFY(program.set(widget, content));
        const FocusedElement element = DesktopTest::readUntil([&](const FocusedElement &e) {
            if (!e.present || e.processId != program.processId())
                return false;
            if (widget == "button")
                return e.role == FocusedElement::Role::button;
            if (widget == "readonly")
                return !e.isEditable() && e.selectionStart.has_value();
            // Each reading asks several things; on a busy machine one answer can time out.
            return e.selectionStart == int(content.toUcs4().size()) && e.isEditable()
                   && (field == FinalPeriod::Field::multiLine) == e.multiLineState
                   && (content.isEmpty() || e.characterBefore.has_value());
        });
        const QString description = DesktopTest::describe(element);
        QVERIFY2(element.present && element.processId == program.processId(), qPrintable(description));

        QVERIFY2(FinalPeriod::field(true, element) == field, qPrintable(description));
        QCOMPARE(FocusedTextTarget::classify(true, element, Workspace::shared().frontmost()),
                 FocusedTextTarget(target));
        const auto character = Spacing::characterBefore(element);
        QCOMPARE(character.value_or(QString()), before);

        const auto typingSpot = TypingSpot::fromElement(element, TypingSpot::primaryHeight());
        QVERIFY2(typingSpot.has_value(), qPrintable(description));
        QCOMPARE(typingSpot->kind, spot);
        // The spot lies on the element's frame, in the y-up space.
        const QRectF frame = *TypingSpot::cocoaRect(QRectF(*element.frame), TypingSpot::primaryHeight());
        QVERIFY2(frame.adjusted(-2, -2, 2, 2).contains(typingSpot->rect), qPrintable(description));

        // The asynchronous readings agree (each is a reading of its own: a toolkit may be busy
        // for a moment, so they are read again until one matches). QTRY_* would read once more
        // after a match and fail on a reading that flickers; waitUntil stops at the match.
        const auto read = [](auto future) {
            DesktopTest::waitFor(future);
            return future.result();
        };
        const auto settles = [](const std::function<bool()> &matches) {
            return DesktopTest::waitUntil(matches, 30000);
        };
        QVERIFY(settles([&] { return read(FinalPeriod::focusedField()) == field; }));
        QVERIFY(settles([&] { return read(FocusedTextTarget::current()) == FocusedTextTarget(target); }));
        QVERIFY(settles([&] { return read(Spacing::characterBeforeCursor()).value_or(QString()) == before; }));
        // GTK's character extents can take far longer than a reading to settle after the text
        // changed on the test server; its spot is checked on the reading above.
        if (kind == TargetProgram::Kind::qt) {
            QVERIFY(settles([&] {
                const auto current = read(TypingSpot::current());
                return current && current->kind == spot;
            }));
        }
    }

    void readingsWaitNotForAnUnansweringApplication()
    {
        // A target that stops answering costs at most the bus timeout per call; the main
        // thread keeps running meanwhile.
        TargetProgram &program = *m_targets[TargetProgram::Kind::qt];
        QVERIFY(program.set("line", QStringLiteral("stopped")));
        QVERIFY(DesktopTest::bringToFront(program));
        QVERIFY(program.focus("line"));
        DesktopTest::readUntil([&](const FocusedElement &e) { return e.present && e.processId == program.processId(); });
        ::kill(pid_t(program.processId()), SIGSTOP);
        auto reading = FocusTracker::shared().focusedElement();
        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, this, [&] { ++ticks; });
        ticker.start(20);
        const bool finished = DesktopTest::waitFor(reading, 20000);
        ::kill(pid_t(program.processId()), SIGCONT);
        QVERIFY(finished);
        QVERIFY(ticks > 0);
        QVERIFY(!reading.result().present);
    }

private:
    DesktopTest::Targets m_targets;
};

WENDLOW_TEST_MAIN_WITH(FocusedFieldTest, QGuiApplication)
#include "tst_FocusedField.moc"
