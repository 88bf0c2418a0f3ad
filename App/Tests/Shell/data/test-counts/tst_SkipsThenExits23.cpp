// Every test function skips, then the process exits 23 as it ends, as a leak checker does when
// it finds a leak: a failure, not a skip.
#include <QTest>

#include <cstdlib>

namespace {
[[maybe_unused]] const int exitsWith23 = std::atexit([] { std::_Exit(23); });
}

class SkipsThenExits23 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void first() { QSKIP("skipped before the exit"); }
};

QTEST_GUILESS_MAIN(SkipsThenExits23)
#include "tst_SkipsThenExits23.moc"
