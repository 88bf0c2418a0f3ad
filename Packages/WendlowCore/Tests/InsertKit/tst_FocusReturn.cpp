#include <QtTest>
class FocusReturnTest : public QObject { Q_OBJECT };
QTEST_MAIN(FocusReturnTest)
#include "tst_FocusReturn.moc"
