// Every test function skips.
#include <QTest>

// Both slots end in QSKIP, each with a reason of its own, so neither test body passes or fails.
class SkipsEveryFunction : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void first() { QSKIP("the first needs a sound card"); }
    void second() { QSKIP("the second needs a printer"); }
};

QTEST_GUILESS_MAIN(SkipsEveryFunction)
#include "tst_SkipsEveryFunction.moc"
