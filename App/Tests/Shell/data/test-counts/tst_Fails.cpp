// Fails, beside a skipped function: a failure, not a skip.
#include <QTest>

class Fails : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void skips() { QSKIP("skipped beside a failure"); }
    void fails() { QFAIL("a fault"); }
};

QTEST_GUILESS_MAIN(Fails)
#include "tst_Fails.moc"
