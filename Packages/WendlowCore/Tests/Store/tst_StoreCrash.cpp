/*
 * Kills a process in the middle of saving and checks that the store still holds every record whose
 * save was reported. The program starts itself a second time with a switch; that child saves
 * batches without end and prints the ids of a batch once it is saved. The parent collects the ids,
 * kills the child, opens the same folder and compares.
 */
#include "Store/Dictation.h"
#include "Store/ModelContainer.h"
#include "Store/ModelContext.h"
#include "Store/WendlowStore.h"
#include "TestEnvironment.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstdio>
#include <cstring>

namespace {

const char *childSwitch = "--save-until-killed";

// The child: saves batches of records for ever and prints each committed id, after the commit.
int saveUntilKilled(const char *folder)
{
    auto container = WendlowStore::container(QString::fromLocal8Bit(folder));
    ModelContext &context = container->mainContext();
    for (int batch = 0;; ++batch) {
        QList<QUuid> ids;
        for (int i = 0; i < 40; ++i) {
            Dictation::Fields fields;
            // About 500 characters a record, which gives each save more to write and the kill more
            // to interrupt.
            fields.text = QStringLiteral("Batch %1 record %2 ").arg(batch).arg(i).repeated(30);
            fields.duration = i;
            auto *record = new Dictation(fields);
            ids.append(record->id());
            context.insert(record);
        }
        if (!context.save())
            return 2;
        for (const QUuid &id : std::as_const(ids))
            std::printf("%s\n", qPrintable(id.toString(QUuid::WithoutBraces)));
        // Output to a pipe is buffered, so without the flush the ids would reach the parent late.
        std::fflush(stdout);
    }
}

} // namespace

class TestStoreCrash : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void killedWhileSavingKeepsEveryCommittedRecord()
    {
        QTemporaryDir dir;
        QProcess child;
        child.setProgram(QCoreApplication::applicationFilePath());
        child.setArguments({QString::fromLatin1(childSwitch), dir.path()});
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start();
        QVERIFY(child.waitForStarted());

        QByteArray output;
        // The condition is evaluated again and again, and each time adds the newly arrived output.
        // 2000 lines are 50 batches.
        QTRY_VERIFY_WITH_TIMEOUT((output += child.readAllStandardOutput()).count('\n') >= 2000, 120000);
        ::kill(pid_t(child.processId()), SIGKILL);
        QVERIFY(child.waitForFinished(30000));
        // Rules out a child that ended by itself, for example with 2 after a failed save.
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        output += child.readAllStandardOutput();

        QSet<QUuid> committed;
        for (const QByteArray &line : output.split('\n')) {
            // An id without braces has 36 characters, so a line cut short by the kill is skipped.
            if (line.size() == 36)
                committed.insert(QUuid::fromString(QString::fromLatin1(line)));
        }
        QVERIFY(committed.size() >= 2000);

        auto container = WendlowStore::container(dir.path());
        const auto records = container->mainContext().fetch<Dictation>();
        QVERIFY(records.has_value());
        QSet<QUuid> stored;
        for (const Dictation *record : *records)
            stored.insert(record->id());
        // More may be stored than was printed, since the kill can fall between a save and its
        // output.
        QVERIFY(stored.contains(committed));
        // Whole batches only: a save is all or nothing.
        QCOMPARE(stored.size() % 40, 0);
    }
};

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], childSwitch) == 0) {
        // The child inherits the parent's private HOME and XDG folders and touches only its folder.
        QCoreApplication app(argc, argv);
        return saveUntilKilled(argv[2]);
    }
    TestEnvironment environment;
    QCoreApplication app(argc, argv);
    TestStoreCrash test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_StoreCrash.moc"
