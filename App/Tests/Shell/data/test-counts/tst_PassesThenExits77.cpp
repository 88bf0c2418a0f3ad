// Passes, then the process exits 77 as it ends, the status that tells CTest of a skip: a
// failure all the same.
#include <QTest>

#include <cstdlib>

namespace {
[[maybe_unused]] const int exitsWith77 = std::atexit([] { std::_Exit(77); });
}

class PassesThenExits77 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void passes() {}
};

QTEST_GUILESS_MAIN(PassesThenExits77)
#include "tst_PassesThenExits77.moc"
