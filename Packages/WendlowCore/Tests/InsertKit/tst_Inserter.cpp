#include <QtTest>
class InserterTest : public QObject { Q_OBJECT };
QTEST_MAIN(InserterTest)
#include "tst_Inserter.moc"
