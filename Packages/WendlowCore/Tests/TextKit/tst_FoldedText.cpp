/*
 * Checks searching and replacing in text while ignoring case and accents, with results given as
 * positions in the original text. A FoldedText is built from a string, find and matches look up a
 * needle in its folded form, and replaced makes a new FoldedText from the spans found.
 * User-perceived characters (clusters) are the smallest unit throughout, so a match covers whole
 * clusters, and a replacement must end up with the same clusters as a fresh fold of the new text.
 */
#include "TextKit/FoldedText.h"

#include <QTest>

using Range = FoldedText::Range;

class TestFoldedText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void matches_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("needle");
        QTest::addColumn<QList<Range>>("expected");

        // A range is a start and a length in UTF-16 units of the original text: "Un " takes 0 to
        // 2, so the match starts at 3.
        QTest::newRow("accent in the text") << u"Un café noir"_qs << u"cafe"_qs << QList<Range>{{3, 4}};
        QTest::newRow("accent in the needle, capitals") << u"CAFE"_qs << u"café"_qs << QList<Range>{{0, 4}};
        // The needle has four letters but the range has five units, because the combining mark
        // belongs to the cluster of the e. Leaving it out would strand the mark when the range is
        // replaced.
        QTest::newRow("decomposed accent keeps its mark") << u"cafe\u0301!"_qs << u"cafe"_qs << QList<Range>{{0, 5}};
        QTest::newRow("every occurrence, not overlapping") << u"aaaa"_qs << u"aa"_qs << QList<Range>{{0, 2}, {2, 2}};
        // The thumb and its skin tone take two units each, so y stands at 1 + 4 = 5.
        QTest::newRow("emoji is never split") << u"x👍🏽y"_qs << u"y"_qs << QList<Range>{{5, 1}};
        QTest::newRow("empty needle finds nothing") << u"text"_qs << QString() << QList<Range>{};
        QTest::newRow("absent") << u"text"_qs << u"xt2"_qs << QList<Range>{};
    }

    void matches()
    {
        QFETCH(QString, text);
        QFETCH(QString, needle);
        QFETCH(QList<Range>, expected);
        const FoldedText folded(text);
        QCOMPARE(folded.matches(needle), expected);
        QCOMPARE(folded.contains(needle), !expected.isEmpty());
    }

    // Replacing spans splits the clusters at each seam again, exactly as folding the new text
    // from scratch would, also where the replacement joins its neighbours into one character.
    void replacedIsTheNewTextFolded_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("needle");
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<QString>("expected");

        QTest::newRow("plain words") << u"a b a"_qs << u"a"_qs << u"xyz"_qs << u"xyz b xyz"_qs;
        // "ex" is two clusters and the result is one, so the boundary before the replaced span has
        // to be worked out again as well.
        QTest::newRow("mark joins the letter before") << u"ex"_qs << u"x"_qs << u"\u0301"_qs << u"e\u0301"_qs;
        QTest::newRow("joiner glues two emoji") << u"😀x👍"_qs << u"x"_qs << u"\u200d"_qs << u"😀\u200d👍"_qs;
        // Regional indicators pair from the start of their run. The added one shifts every pair
        // after it, giving UF, RD, EI and a lone T, so the change reaches far beyond the seam.
        QTest::newRow("flags pair up anew")
            << u"a🇫🇷🇩🇪🇮🇹b"_qs << u"a"_qs << u"🇺"_qs << u"🇺🇫🇷🇩🇪🇮🇹b"_qs;
        QTest::newRow("CR before LF") << u"x\ny"_qs << u"x"_qs << u"\r"_qs << u"\r\ny"_qs;
        QTest::newRow("nothing in its place") << u"a b a"_qs << u" b"_qs << QString() << u"a a"_qs;
        // No unchanged text lies between these spans, so each replacement directly meets the next.
        QTest::newRow("spans side by side") << u"aaaa"_qs << u"a"_qs << u"bc"_qs << u"bcbcbcbc"_qs;
        QTest::newRow("the whole text") << u"Éé"_qs << u"ee"_qs << QString() << QString();
        QTest::newRow("no span") << u"text"_qs << u"q"_qs << u"x"_qs << u"text"_qs;
    }

    void replacedIsTheNewTextFolded()
    {
        QFETCH(QString, text);
        QFETCH(QString, needle);
        QFETCH(QString, replacement);
        QFETCH(QString, expected);
        const FoldedText folded(text);
        QList<FoldedText::Occurrence> spans;
        // Each search starts where the last hit ended, which gives spans in ascending order
        // without overlap.
        for (auto hit = folded.find(needle); hit.found(); hit = folded.find(needle, hit.end))
            spans.append(hit);

        const FoldedText result = folded.replaced(spans, replacement);
        const FoldedText fresh(expected);
        QCOMPARE(result.text(), expected);
        QCOMPARE(result.clusters(), fresh.clusters());
        QCOMPARE(result.folded(), fresh.folded());
        // The loop includes size() itself, so the offsets of the end position are compared too.
        for (qsizetype i = 0; i <= fresh.size(); ++i) {
            QCOMPARE(result.originalOffset(i), fresh.originalOffset(i));
            QCOMPARE(result.foldedOffset(i), fresh.foldedOffset(i));
        }
    }

    // Where every cluster folds to one unit, a plain search of the folded form is exact; where
    // one does not, it could start or end inside a cluster, and only find() is exact.
    void foldsOneToOne_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("oneToOne");
        QTest::addColumn<QString>("folded");
        QTest::newRow("accents and capitals") << u"Café NOIR"_qs << true << u"cafe noir"_qs;
        QTest::newRow("decomposed accent") << u"cafe\u0301"_qs << true << u"cafe"_qs;
        QTest::newRow("emoji with a skin tone") << u"x👍🏽y"_qs << false << u"x👍🏽y"_qs;
        // One unit in the text decomposes into three jamo, so the folded form can also be longer
        // than the original.
        QTest::newRow("Hangul syllable") << u"한"_qs << false << u"\u1112\u1161\u11ab"_qs;
        QTest::newRow("line break of two units") << u"a\r\nb"_qs << false << u"a\r\nb"_qs;
        // With no cluster at all, nothing breaks the one-to-one rule.
        QTest::newRow("empty") << QString() << true << QString();
    }

    void foldsOneToOne()
    {
        QFETCH(QString, text);
        QFETCH(bool, oneToOne);
        QFETCH(QString, folded);
        const FoldedText folding(text);
        QCOMPARE(folding.foldsOneToOne(), oneToOne);
        QCOMPARE(folding.folded(), folded);
        // Inside the emoji's cluster, the folded form holds what find() must not match.
        if (!oneToOne && text.size() > 1)
            QVERIFY(folding.folded().size() > folding.size());
    }
};

// A guiless main is enough, as the tests touch only strings. The .moc include below it is needed
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestFoldedText)
#include "tst_FoldedText.moc"
