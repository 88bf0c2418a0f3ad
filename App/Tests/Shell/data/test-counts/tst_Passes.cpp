// Passes, with one row skipped.
#include <QTest>

// Two data rows drive one function, and only the row whose flag is false reaches QSKIP; an empty
// second function passes outright.
class Passes : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rows_data()
    {
        QTest::addColumn<bool>("runs");
        QTest::newRow("first") << true;
        QTest::newRow("second") << false;
    }

    void rows()
    {
        QFETCH(bool, runs);
        if (!runs)
            QSKIP("the second row needs what this machine lacks");
    }

    void plain() {}
};

QTEST_GUILESS_MAIN(Passes)
#include "tst_Passes.moc"
