#include "AudioIntake.h"
#include "Clock.h"
#include "ReceivedFiles.h"
#include "TestEnvironment.h"
#include "WendlowStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

namespace {

class FixedClock final : public Clock
{
public:
    QDateTime at = QDateTime::currentDateTimeUtc();
    QDateTime currentDateTime() const override { return at; }
    qint64 currentMonotonicMs() const override { return 0; }
};

} // namespace

class tst_ReceivedFiles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void folderLiesInTheDataFolder();
    void sweepUsesTheClock();
    void cleanup() { Clock::setForTesting(nullptr); }
};

void tst_ReceivedFiles::folderLiesInTheDataFolder()
{
    const QString expected = qEnvironmentVariable("XDG_DATA_HOME") + "/com.pardu.wendlow/Received Files";
    QCOMPARE(ReceivedFiles::folder(), expected);
    QCOMPARE(ReceivedFiles::shareFolder(), expected);
    QCOMPARE(AudioIntake::shareProblem(ReceivedFiles::shareFolder()), AudioIntake::openWendlowFirstMessage());
    QVERIFY(ReceivedFiles::prepare());
    QVERIFY(QFileInfo(expected).isDir());
    QCOMPARE(QFileInfo(expected).permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
    QCOMPARE(AudioIntake::shareProblem(ReceivedFiles::shareFolder()), std::nullopt);
    const QString drop = ReceivedFiles::newFolder();
    QCOMPARE(QFileInfo(drop).path(), expected);
}

void tst_ReceivedFiles::sweepUsesTheClock()
{
    FixedClock clock;
    Clock::setForTesting(&clock);
    const QString drop = ReceivedFiles::newFolder();
    const QString file = drop + "/talk.m4a";
    QFile(file).open(QIODevice::WriteOnly);
    const QSet<QUrl> queued{QUrl::fromLocalFile(file)};

    clock.at = QDateTime::currentDateTimeUtc().addSecs(86400 + 600);
    ReceivedFiles::sweep(queued);
    QVERIFY(QFileInfo::exists(file));
    ReceivedFiles::sweep({});
    QVERIFY(!QFileInfo::exists(drop));

    // The folder is made again when something removed it.
    QDir(ReceivedFiles::folder()).removeRecursively();
    ReceivedFiles::sweep({});
    QVERIFY(QFileInfo(ReceivedFiles::folder()).isDir());
}

WENDLOW_TEST_MAIN(tst_ReceivedFiles)
#include "tst_ReceivedFiles.moc"
