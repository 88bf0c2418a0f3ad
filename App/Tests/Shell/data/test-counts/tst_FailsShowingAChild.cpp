// Fails with the output of a child suite whose every function skipped in its message: a failure,
// whatever the child's totals say.
#include <QProcess>
#include <QTest>

class FailsShowingAChild : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fails()
    {
        QProcess child;
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QStringLiteral(CHILD_SUITE), {});
        QVERIFY(child.waitForFinished());
        QVERIFY2(false, child.readAll().constData());
    }
};

QTEST_GUILESS_MAIN(FailsShowingAChild)
#include "tst_FailsShowingAChild.moc"
