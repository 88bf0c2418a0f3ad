// A file shared by name that cannot be copied is named and said as it is: not there, not to be
// read, or a folder, never as a recording another application failed to hand over. Nothing is
// copied for it.
#include "IntakeKit/AudioIntake.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using AudioIntake::Outcome;

namespace {

// A file this process may not read, also when it runs as root: permission bits do not bind the
// superuser, but a write-only kernel setting refuses every reader. Its name is `name` either way.
QString unreadableFile(const QString &folder, const QString &name)
{
    const QString path = QDir(folder).filePath(name);
    if (::geteuid() == 0) {
        QFile::link(QStringLiteral("/proc/sys/vm/drop_caches"), path);
        return path;
    }
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write("recording");
    file.close();
    QFile::setPermissions(path, {});
    return path;
}

} // namespace

class TestSharedFileProblems : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void namedProblems_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("not there") << "missing" << AudioIntake::notFoundMessage("nothere.wav");
        QTest::newRow("may not be read") << "unreadable" << AudioIntake::cannotReadMessage("locked.wav");
        QTest::newRow("a folder") << "folder" << AudioIntake::folderMessage("Music.wav");
    }

    void namedProblems()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        QTemporaryDir dir;
        QString path = dir.filePath(QStringLiteral("nothere.wav"));
        if (kind == "unreadable")
            path = unreadableFile(dir.path(), QStringLiteral("locked.wav"));
        if (kind == "folder") {
            path = dir.filePath(QStringLiteral("Music.wav"));
            QVERIFY(QDir().mkpath(path + QStringLiteral("/inside")));
        }
        const QString drop = dir.filePath(QStringLiteral("drop"));
        const QList<Outcome> outcomes =
            AudioIntake::files({AudioIntake::itemFor(QUrl::fromLocalFile(path))}, drop, true);
        QCOMPARE(outcomes, QList<Outcome>{Outcome::ofProblem(message)});
        QCOMPARE(QDir(drop).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    }

    // A name as those messages show it: whole up to the bound, else its start and its end around
    // an ellipsis, never more than the bound.
    void shownNames_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QString>("shown");
        QTest::newRow("the last part of the path") << QByteArray("/home/u/Music/talk.wav") << "talk.wav";
        QTest::newRow("as given") << QByteArray("nothere.wav") << "nothere.wav";
        QTest::newRow("at the bound") << QByteArray(36, 'a') + ".wav" << QString(36, 'a') + ".wav";
        QTest::newRow("one beyond") << QByteArray(37, 'a') + ".wav"
                                    << QString(19, 'a') + QChar(0x2026) + QString(16, 'a') + ".wav";
        QTest::newRow("a name that is not UTF-8") << QByteArray("/tmp/bad\xff.wav") << "bad\uFFFD.wav";
        // A letter made of two code units is never cut in two.
        const QString faces = QString::fromUtf8("\xF0\x9F\x98\x80").repeated(30);
        QTest::newRow("letters outside the first plane")
            << faces.toUtf8() << faces.left(18) + QChar(0x2026) + faces.right(20);
    }

    void shownNames()
    {
        QFETCH(QByteArray, path);
        QFETCH(QString, shown);
        QCOMPARE(AudioIntake::shownName(path), shown);
        QVERIFY(AudioIntake::shownName(path).size() <= AudioIntake::shownNameLength);
    }
};

WENDLOW_TEST_MAIN(TestSharedFileProblems)
#include "tst_SharedFileProblems.moc"
