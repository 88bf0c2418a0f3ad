#include "FoldedText.h"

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

        QTest::newRow("accent in the text") << u"Un café noir"_qs << u"cafe"_qs << QList<Range>{{3, 4}};
        QTest::newRow("accent in the needle, capitals") << u"CAFE"_qs << u"café"_qs << QList<Range>{{0, 4}};
        QTest::newRow("decomposed accent keeps its mark") << u"cafe\u0301!"_qs << u"cafe"_qs << QList<Range>{{0, 5}};
        QTest::newRow("every occurrence, not overlapping") << u"aaaa"_qs << u"aa"_qs << QList<Range>{{0, 2}, {2, 2}};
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
};

QTEST_GUILESS_MAIN(TestFoldedText)
#include "tst_FoldedText.moc"
