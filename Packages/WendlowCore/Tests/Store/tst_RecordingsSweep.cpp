// The sweep of recordings removes only Wendlow's own files: regular files in a "Recordings"
// that is a folder of its own. A linked "Recordings", and an entry in it that is a link, a FIFO
// or a folder, are left as they are, whether no record names them or an expired record does.
#include "AudioFiles.h"
#include "DemoMode.h"
#include "Dictation.h"
#include "ModelContainer.h"
#include "ModelContext.h"
#include "Retention.h"
#include "TestEnvironment.h"
#include "UuidName.h"
#include "WendlowStore.h"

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

    void onlyWendlowsOwnFilesGo_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("named"); // an expired record names the entry; else none does
        for (const bool named : {false, true}) {
            const char *whose = named ? "of an expired record" : "that no record names";
            QTest::addRow("Recordings is a link to another program's folder, its files %s", whose) << "linked folder" << named;
            QTest::addRow("a recording's name is a link to another file, %s", whose) << "linked entry" << named;
            QTest::addRow("a recording's name is a FIFO, %s", whose) << "fifo" << named;
            QTest::addRow("a recording's name is a folder, %s", whose) << "folder" << named;
        }
    }

    void onlyWendlowsOwnFilesGo()
    {
        QFETCH(QString, kind);
        QFETCH(bool, named);
        const QString recordings = AudioFiles::folder();
        const QString other = QDir::homePath() + QStringLiteral("/OtherRecorder");
        QVERIFY(QDir().mkpath(other));
        auto container = WendlowStore::container(false);
        ModelContext &context = container->mainContext();

        const QString name = UuidName::make({}, QStringLiteral(".wav"));
        const QString entry = recordings + u'/' + name;
        QStringList left; // what must stay, as it was
        QString ownOrphan; // a recording of Wendlow's no record names, where one can lie: it goes
        if (kind == QLatin1String("linked folder")) {
            QVERIFY(QDir(recordings).removeRecursively());
            QVERIFY(QFile::link(other, recordings));
            QVERIFY(write(other + u'/' + name));
            left << other + u'/' + name << recordings;
        } else {
            QVERIFY(QDir().mkpath(recordings));
            if (kind == QLatin1String("linked entry")) {
                QVERIFY(write(other + QStringLiteral("/take.wav")));
                QVERIFY(QFile::link(other + QStringLiteral("/take.wav"), entry));
                left << other + QStringLiteral("/take.wav");
            } else if (kind == QLatin1String("fifo")) {
                QCOMPARE(::mkfifo(QFile::encodeName(entry).constData(), 0600), 0);
            } else {
                QVERIFY(QDir().mkpath(entry) && write(entry + QStringLiteral("/inside.wav")));
                left << entry + QStringLiteral("/inside.wav");
            }
            left << entry;
            ownOrphan = *AudioFiles::save({0.1f}, 16000);
            QVERIFY(age(AudioFiles::url(ownOrphan)));
        }
        for (const QString &path : std::as_const(left))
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
        if (kind == QLatin1String("linked folder"))
            QVERIFY(QFileInfo(recordings).isSymLink());
        if (!ownOrphan.isEmpty())
            QVERIFY(!AudioFiles::exists(ownOrphan));
    }
};

WENDLOW_TEST_MAIN(TestRecordingsSweep)
#include "tst_RecordingsSweep.moc"
