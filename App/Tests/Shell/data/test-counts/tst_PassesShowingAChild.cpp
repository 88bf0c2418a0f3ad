// Passes, showing the output of a child suite whose every function skipped: a pass, and the
// child's skips are not its own.
#include <QDebug>
#include <QProcess>
#include <QTest>

class PassesShowingAChild : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void passes()
    {
        QProcess child;
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QStringLiteral(CHILD_SUITE), {});
        QVERIFY(child.waitForFinished());
        qInfo().noquote() << child.readAll();
    }
};

QTEST_GUILESS_MAIN(PassesShowingAChild)
#include "tst_PassesShowingAChild.moc"
