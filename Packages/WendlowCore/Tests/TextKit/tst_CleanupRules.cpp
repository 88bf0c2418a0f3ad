/*
 * Checks the instructions for cleaning up dictated text, and the guard that accepts or refuses the
 * cleaned reply. CleanupGuard::validate returns an accepted reply and throws a Rejection for a
 * refused one; rejectionOf turns both outcomes into an optional, which the example test and the
 * validate test share. A slot ending in _data fills a table, and the slot with the same name
 * without that ending runs once per row. The digit-run rows help in reading the number rows of
 * validate, since both treat a number as a string of digits and not as a value.
 */
#include "TestEnvironment.h"
#include "TextKit/CleanupGuard.h"
#include "TextKit/CleanupPrompt.h"
#include "TextKit/Graphemes.h"

#include <QTest>

#include <optional>

using CleanupGuard::Rejection;

class TestCleanupRules : public QObject
{
    Q_OBJECT

private:
    // Gives nullopt for an accepted reply and the caught Rejection otherwise, so a test can
    // compare outcomes without handling exceptions itself.
    static std::optional<Rejection> rejectionOf(const QString &original, const QString &cleaned)
    {
        try {
            const QString accepted = CleanupGuard::validate(original, cleaned);
            // Acceptance must hand the reply back untouched. QCOMPARE cannot be used here because
            // on failure it returns without a value, so a changed reply ends the whole run through
            // qFatal.
            if (accepted != cleaned)
                qFatal("validate changed an accepted reply");
            return std::nullopt;
        } catch (const Rejection &rejection) {
            return rejection;
        }
    }

private Q_SLOTS:
    void instructionTextIsExact()
    {
        const QString text = CleanupPrompt::instructions({});
        // Counted in user-perceived characters. Any edit to the wording has to update this count
        // and perhaps the line count below.
        QCOMPARE(Graphemes::count(text), 832);
        QCOMPARE(text.split(QLatin1Char('\n')).size(), 13);
        // The terms paragraph begins with two line breaks of its own, so a trailing one here would
        // leave two blank lines before it.
        QVERIFY(!text.endsWith(QLatin1Char('\n')));
        QCOMPARE(text.split(QLatin1Char('\n')).at(1), QString());
        QCOMPARE(text.split(QLatin1Char('\n')).at(8), QString());
        QVERIFY(text.startsWith(u"You clean up dictated text. The user message holds one dictation between <dictation> tags."_qs));
        QVERIFY(text.endsWith(u"- Summarize, shorten, or change the meaning or tone."_qs));
    }

    void termsAreAppended_data()
    {
        QTest::addColumn<QStringList>("terms");
        QTest::addColumn<QString>("addition");
        QTest::addRow("none") << QStringList{} << QString();
        // Terms that are blank after trimming are dropped, and when none is left the whole
        // paragraph is left out, not written with an empty list.
        QTest::addRow("only blanks") << QStringList{u"  "_qs, u"\t"_qs, QString()} << QString();
        QTest::addRow("trimmed, in order")
            << QStringList{u" Acme "_qs, u"Zed"_qs}
            << u"\n\nThe speaker's names and terms: Acme, Zed. Speech recognition often misspells them. "
               "When a word in the dictation sounds like one of these (for example \"brannick\" for Brannock), "
               "replace it with the term spelled exactly as listed."_qs;
        QTest::addRow("duplicates kept")
            << QStringList{u"Tiko"_qs, u"Tiko"_qs}
            << u"\n\nThe speaker's names and terms: Tiko, Tiko. Speech recognition often misspells them. "
               "When a word in the dictation sounds like one of these (for example \"brannick\" for Brannock), "
               "replace it with the term spelled exactly as listed."_qs;
    }

    void termsAreAppended()
    {
        QFETCH(QStringList, terms);
        QFETCH(QString, addition);
        // Comparing against the instructions without terms keeps each row down to the added
        // paragraph; the base text has its own test above.
        QCOMPARE(CleanupPrompt::instructions(terms), CleanupPrompt::instructions({}) + addition);
    }

    void examplesAreTheSixPairs()
    {
        const auto &examples = CleanupPrompt::examples();
        QCOMPARE(examples.size(), 6);
        QCOMPARE(examples.at(3).cleaned, u"What time does the store close?"_qs);
        QCOMPARE(examples.at(5).cleaned, u"Dear Tovi,\n\nThanks for your help yesterday."_qs);
        // The examples must obey the same guard as real replies: an example that dropped a number
        // or changed the length too much would show a result that validate refuses.
        for (const auto &example : examples)
            QVERIFY(rejectionOf(example.dictation, example.cleaned) == std::nullopt);
    }

    void wrapAndUnwrap()
    {
        QCOMPARE(CleanupGuard::wrap(u"hi"_qs), u"<dictation>\nhi\n</dictation>"_qs);
        QCOMPARE(CleanupGuard::unwrap(CleanupGuard::wrap(u"hi"_qs)), u"hi"_qs);
        // Both tags are removed wherever they stand, then the outer whitespace goes: " a b c\n"
        // becomes "a b c". The next line shows that the match is case-sensitive.
        QCOMPARE(CleanupGuard::unwrap(u" a <dictation>b</dictation> c\n"_qs), u"a b c"_qs);
        QCOMPARE(CleanupGuard::unwrap(u"<Dictation>x"_qs), u"<Dictation>x"_qs);
    }

    void digitRuns_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("runs");
        // A comma or full stop directly between two digits is skipped and the run goes on, so 1,
        // 000 and 50 join into 100050. Any other character ends the run, as the hyphen and colon
        // rows show.
        QTest::addRow("grouped thousands") << u"1,000.50"_qs << QStringList{u"100050"_qs};
        QTest::addRow("decimal") << u"3.5"_qs << QStringList{u"35"_qs};
        QTest::addRow("phone") << u"call 555-1234"_qs << QStringList{u"555"_qs, u"1234"_qs};
        QTest::addRow("time") << u"10:30"_qs << QStringList{u"10"_qs, u"30"_qs};
        // The blank after the comma means that no digit follows it directly, so the run ends;
        // without the blank, the next row gives one run, 12.
        QTest::addRow("comma and blank") << u"1, 2"_qs << QStringList{u"1"_qs, u"2"_qs};
        QTest::addRow("comma only") << u"1,2"_qs << QStringList{u"12"_qs};
        QTest::addRow("leading stop") << u".5"_qs << QStringList{u"5"_qs};
        QTest::addRow("non-ASCII digits do not count") << u"٣ and 4"_qs << QStringList{u"4"_qs};
        QTest::addRow("CRLF ends a run") << u"1\r\n2"_qs << QStringList{u"1"_qs, u"2"_qs};
        QTest::addRow("none") << u"no digits"_qs << QStringList{};
    }

    void digitRuns()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, runs);
        QCOMPARE(CleanupGuard::digitRuns(text), runs);
    }

    void validate_data()
    {
        QTest::addColumn<QString>("original");
        QTest::addColumn<QString>("cleaned");
        QTest::addColumn<QString>("rejection"); // empty when accepted
        const QString tooMuch = u"AI cleanup made too many changes, so Wendlow typed your exact words instead."_qs;
        const QString ten(10, QLatin1Char('a'));
        // The longest accepted reply fits 1.5 n + 40: 15 + 40 = 55 for n = 10, and 150 + 40 = 190
        // for n = 100.
        QTest::addRow("n=10, 55 passes") << ten << QString(55, QLatin1Char('b')) << QString();
        QTest::addRow("n=10, 56 refused") << ten << QString(56, QLatin1Char('b')) << tooMuch;
        // The lower limit starts at n = 60. Below that even an empty reply passes; from there the
        // rows fit 0.4 n, which is 24 for 60 and 40 for 100.
        QTest::addRow("n=59, empty passes") << QString(59, QLatin1Char('a')) << QString() << QString();
        QTest::addRow("n=60, 24 passes") << QString(60, QLatin1Char('a')) << QString(24, QLatin1Char('b')) << QString();
        QTest::addRow("n=60, 23 refused") << QString(60, QLatin1Char('a')) << QString(23, QLatin1Char('b')) << tooMuch;
        QTest::addRow("n=61, 23 refused") << QString(61, QLatin1Char('a')) << QString(23, QLatin1Char('b')) << tooMuch;
        QTest::addRow("n=100, 40 passes") << QString(100, QLatin1Char('a')) << QString(40, QLatin1Char('b')) << QString();
        QTest::addRow("n=100, 190 passes") << QString(100, QLatin1Char('a')) << QString(190, QLatin1Char('b')) << QString();
        QTest::addRow("n=100, 191 refused") << QString(100, QLatin1Char('a')) << QString(191, QLatin1Char('b')) << tooMuch;
        // Each emoji takes two UTF-16 units, so counting units would give 110 and refuse a reply
        // that sits exactly on the limit of 55.
        QTest::addRow("emoji count as one character")
            << QString(10, QLatin1Char('a')) << u"👋"_qs.repeated(55)
            << QString();
        QTest::addRow("number spelled out")
            << u"meet at 3 pm"_qs << u"Meet at three p.m."_qs
            << u"AI cleanup changed the number 3, so Wendlow typed your exact words instead."_qs;
        QTest::addRow("grouping changed") << u"it costs 1,000 dollars"_qs << u"It costs 1000 dollars."_qs << QString();
        // "2,3" reads as the single run 23, so both 2 and 3 are missing; the message names the
        // first one.
        QTest::addRow("runs merged")
            << u"pick 2 and 3"_qs << u"Pick 2,3."_qs
            << u"AI cleanup changed the number 2, so Wendlow typed your exact words instead."_qs;
        QTest::addRow("leading zeros matter")
            << u"007"_qs << u"7"_qs << u"AI cleanup changed the number 007, so Wendlow typed your exact words instead."_qs;
        // Only presence is checked, not how often a run occurs: the two runs of 2 are both
        // satisfied by the one that remains.
        QTest::addRow("repeated run needed once") << u"2 and 2"_qs << u"2 and two"_qs << QString();
        QTest::addRow("new runs allowed") << u"one"_qs << u"1"_qs << QString();
        // This reply breaks both rules: 80 is over 1.5 + 40, and the 5 is gone. The length message
        // must win.
        QTest::addRow("length test first") << u"5"_qs << QString(80, QLatin1Char('x')) << tooMuch;
    }

    void validate()
    {
        QFETCH(QString, original);
        QFETCH(QString, cleaned);
        QFETCH(QString, rejection);
        const auto result = rejectionOf(original, cleaned);
        QCOMPARE(result ? result->errorDescription() : QString(), rejection);
    }

    void rejectionsCompareByCaseAndRun()
    {
        QVERIFY(Rejection::droppedNumber(u"3"_qs) == Rejection::droppedNumber(u"3"_qs));
        // Runs compare as text, so 3 and 03 differ although their values are equal.
        QVERIFY(!(Rejection::droppedNumber(u"3"_qs) == Rejection::droppedNumber(u"03"_qs)));
        QVERIFY(Rejection::changedTooMuch() == Rejection::changedTooMuch());
    }
};

WENDLOW_TEST_MAIN(TestCleanupRules)
#include "tst_CleanupRules.moc"
