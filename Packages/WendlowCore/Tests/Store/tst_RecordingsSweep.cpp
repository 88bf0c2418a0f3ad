// The sweep of recordings removes only Wendlow's own files, and only regular files: an entry that
// is a link, a FIFO or a folder is left as it is, whether no record names it or an expired record
// does. Through a linked "Recordings" only the recordings of expired records go, by their names.
#include "Store/AudioFiles.h"
#include "Store/DemoMode.h"
#include "Store/Dictation.h"
#include "Store/ModelContainer.h"
#include "Store/ModelContext.h"
#include "Store/Retention.h"
#include "Store/WendlowStore.h"
#include "TestEnvironment.h"
#include "Utils/UuidName.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

const QDateTime now = QDateTime::currentDateTimeUtc();

// The entry itself two hours old, a link too.
bool age(const QString &path)
{
    const timespec then{now.toSecsSinceEpoch() - 7200, 0};
    const timespec times[2]{then, then};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

bool write(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("RIFF not ours") > 0;
}

bool isThere(const QString &path)
{
    return QFileInfo(path).exists() || QFileInfo(path).isSymLink();
}

} // namespace

class TestRecordingsSweep : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        DemoMode::setForTesting(false);
        const QString data = WendlowStore::realFolder();
        QFile::remove(AudioFiles::folder(data));
        QDir(data).removeRecursively();
        QDir(QDir::homePath() + QStringLiteral("/OtherRecorder")).removeRecursively();
    }

    // What the sweep finds where a recording's name is, in "Recordings" or in the folder a
    // "Recordings" link leads to. Only a regular file goes, the recording of an expired record
    // wherever it is, one that no record names only from a "Recordings" of its own.
    void onlyWendlowsOwnFilesGo_data()
    {
        QTest::addColumn<bool>("linked"); // "Recordings" is a link to another program's folder
        QTest::addColumn<QString>("kind"); // what stands at the recording's name
        QTest::addColumn<bool>("named"); // an expired record names the entry; else none does
        QTest::addColumn<bool>("gone");
        for (const bool named : {false, true}) {
            const char *whose = named ? "of an expired record" : "that no record names";
            QTest::addRow("Recordings is a link to another program's folder, its files %s", whose)
                << true << "file" << named << named;
            for (const bool linked : {false, true}) {
                const char *where = linked ? " in a linked Recordings" : "";
                QTest::addRow("a recording's name is a link to another file%s, %s", where, whose)
                    << linked << "linked entry" << named << false;
                QTest::addRow("a recording's name is a FIFO%s, %s", where, whose) << linked << "fifo" << named << false;
                QTest::addRow("a recording's name is a folder%s, %s", where, whose) << linked << "folder" << named << false;
            }
        }
    }

    void onlyWendlowsOwnFilesGo()
    {
        QFETCH(bool, linked);
        QFETCH(QString, kind);
        QFETCH(bool, named);
        QFETCH(bool, gone);
        const QString recordings = AudioFiles::folder();
        const QString other = QDir::homePath() + QStringLiteral("/OtherRecorder");
        QVERIFY(QDir().mkpath(other));
        auto container = WendlowStore::container(false);
        ModelContext &context = container->mainContext();

        const QString name = UuidName::make({}, QStringLiteral(".wav"));
        QStringList left; // what must stay, as it was
        if (linked) {
            QVERIFY(QDir(recordings).removeRecursively());
            QVERIFY(QFile::link(other, recordings));
        } else {
            QVERIFY(QDir().mkpath(recordings));
        }
        // Where the entry is: in "Recordings" or, when that is a link, in the folder it leads to.
        const QString entry = (linked ? other : recordings) + u'/' + name;
        if (kind == QLatin1String("file")) {
            QVERIFY(write(entry));
        } else if (kind == QLatin1String("linked entry")) {
            QVERIFY(write(other + QStringLiteral("/take.wav")));
            QVERIFY(QFile::link(other + QStringLiteral("/take.wav"), entry));
            left << other + QStringLiteral("/take.wav");
        } else if (kind == QLatin1String("fifo")) {
            QCOMPARE(::mkfifo(QFile::encodeName(entry).constData(), 0600), 0);
        } else {
            QVERIFY(QDir().mkpath(entry) && write(entry + QStringLiteral("/inside.wav")));
            left << entry + QStringLiteral("/inside.wav");
        }
        if (!gone)
            left << entry;
        if (linked)
            left << recordings;
        // A recording of Wendlow's no record names, where one can lie: it goes.
        const QString ownOrphan = linked ? QString() : *AudioFiles::save({0.1f}, 16000);
        if (!ownOrphan.isEmpty())
            QVERIFY(age(AudioFiles::url(ownOrphan)));
        for (const QString &path : std::as_const(left) + QStringList{entry})
            QVERIFY(age(path));
        if (named) {
            auto *expired = new Dictation(QString(), std::nullopt, DictationStatus::cancelled, name, 1.0);
            expired->setDate(now.addSecs(-90000));
            context.insert(expired);
        }
        QVERIFY(context.save());

        Retention::sweep(context, now, true);

        QCOMPARE(context.count<Dictation>(), 0); // the sweep did run
        for (const QString &path : std::as_const(left))
            QVERIFY2(isThere(path), qPrintable(QDir::home().relativeFilePath(path) + QStringLiteral(" was removed")));
        if (gone)
            QVERIFY2(!isThere(entry), qPrintable(QDir::home().relativeFilePath(entry) + QStringLiteral(" is still there")));
        if (linked)
            QVERIFY(QFileInfo(recordings).isSymLink());
        if (!ownOrphan.isEmpty())
            QVERIFY(!AudioFiles::exists(ownOrphan));
    }

    // A "Recordings" link that leads nowhere, or to a file: the expired record goes, and nothing
    // on disk is touched.
    void aLinkToNoFolderRemovesNothing_data()
    {
        QTest::addColumn<bool>("toFile"); // else to nothing
        QTest::newRow("Recordings links to nothing") << false;
        QTest::newRow("Recordings links to a file") << true;
    }

    void aLinkToNoFolderRemovesNothing()
    {
        QFETCH(bool, toFile);
        const QString recordings = AudioFiles::folder();
        const QString other = QDir::homePath() + QStringLiteral("/OtherRecorder");
        const QString target = other + QStringLiteral("/take.wav");
        QVERIFY(QDir().mkpath(other));
        auto container = WendlowStore::container(false);
        ModelContext &context = container->mainContext();
        QVERIFY(QDir(recordings).removeRecursively());
        if (toFile)
            QVERIFY(write(target));
        QVERIFY(QFile::link(target, recordings));
        auto *expired = new Dictation(QString(), std::nullopt, DictationStatus::cancelled,
                                      UuidName::make({}, QStringLiteral(".wav")), 1.0);
        expired->setDate(now.addSecs(-90000));
        context.insert(expired);
        QVERIFY(context.save());

        Retention::sweep(context, now, true);

        QCOMPARE(context.count<Dictation>(), 0);
        QCOMPARE(QFileInfo(recordings).symLinkTarget(), target);
        QCOMPARE(QFileInfo::exists(target), toFile);
        QCOMPARE(QDir(other).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 toFile ? QStringList{QStringLiteral("take.wav")} : QStringList());
    }
};

WENDLOW_TEST_MAIN(TestRecordingsSweep)
#include "tst_RecordingsSweep.moc"
