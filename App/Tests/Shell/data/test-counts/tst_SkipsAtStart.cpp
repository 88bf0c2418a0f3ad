// Skips as a whole from initTestCase.
#include <QTest>

class SkipsAtStart : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QSKIP("needs a machine this is not"); }
    void never() { QFAIL("not reached"); }
};

QTEST_GUILESS_MAIN(SkipsAtStart)
#include "tst_SkipsAtStart.moc"
