// placeholder
#include <QTest>
class TestSupportInfoSheet : public QObject { Q_OBJECT };
QTEST_MAIN(TestSupportInfoSheet)
#include "tst_SupportInfoSheet.moc"
