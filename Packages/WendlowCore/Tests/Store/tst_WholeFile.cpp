// Replacing a file on a full disk: every replacement the program makes (WholeFile itself and the
// settings file written through it) on a small tmpfs that has no byte left; and at a name where
// another user left a link.
#include "SmallVolume.h"
#include "StickyFolder.h"
#include "Store/WendlowSettingsFile.h"
#include "TestEnvironment.h"
#include "Utils/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <functional>
#include <sys/stat.h>

namespace {

using Replace = std::function<std::optional<QString>(const QString &path, const QByteArray &bytes)>;

QByteArray read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

bool write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// The replacements, each answering with the reason of a failure.
Replace direct()
{
    return [](const QString &path, const QByteArray &bytes) -> std::optional<QString> {
        if (const auto failure = WholeFile::replace(path, bytes))
            return failure->reason;
        return std::nullopt;
    };
}

Replace settingsFile()
{
    return [](const QString &path, const QByteArray &) -> std::optional<QString> {
        QString error;
        if (WendlowSettingsFile().writeTo(path, &error))
            return std::nullopt;
        return error;
    };
}

} // namespace

Q_DECLARE_METATYPE(Replace)

class TestWholeFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fullDiskKeepsTheOldFile_data()
    {
        QTest::addColumn<Replace>("replace");
        QTest::addColumn<QByteArray>("old");     // empty: no file there before
        QTest::addColumn<QByteArray>("written"); // what the replacement tries to write
        const QByteArray previous(67, 'p');
        QTest::newRow("a small file") << direct() << previous << QByteArray(200, 'n');
        QTest::newRow("more than a buffer") << direct() << previous << QByteArray(100 * 1024, 'n');
        QTest::newRow("a new file") << direct() << QByteArray() << QByteArray(200, 'n');
        QTest::newRow("the settings file") << settingsFile() << previous << QByteArray();
    }

    void fullDiskKeepsTheOldFile()
    {
        QFETCH(Replace, replace);
        QFETCH(QByteArray, old);
        QFETCH(QByteArray, written);
        SmallVolume volume;
        if (!volume.isMounted())
            QSKIP(qPrintable(volume.whyNot()));
        const QString path = volume.path() + QStringLiteral("/previous.json");
        if (!old.isEmpty())
            QVERIFY(write(path, old));
        QVERIFY(volume.fill());
        const QStringList before = entries(volume.path());

        const std::optional<QString> failure = replace(path, written);
        QCOMPARE(failure, QString::fromLocal8Bit(std::strerror(ENOSPC)));
        if (old.isEmpty())
            QVERIFY(!QFile::exists(path));
        else
            QCOMPARE(read(path), old);
        QCOMPARE(entries(volume.path()), before); // no temporary file left behind

        // With room again, the same call replaces the file whole.
        volume.release();
        QCOMPARE(replace(path, written), std::nullopt);
        if (!written.isEmpty())
            QCOMPARE(read(path), written);
        else
            QVERIFY(WendlowSettingsFile::readFile(path).file.has_value());
    }

    // The name is written itself, never through a link there: a link is refused and left as it
    // is, and the file it points to, or the name it points to, stays as it was.
    void aLinkAtTheNameIsNeverWrittenThrough_data()
    {
        QTest::addColumn<StickyFolder::Item>("item");
        QTest::addColumn<Replace>("replace");
        for (const auto &[name, item] : StickyFolder::rows()) {
            QTest::newRow(qPrintable(name)) << item << direct();
            QTest::newRow(qPrintable(name + QStringLiteral(", the settings file"))) << item << settingsFile();
        }
    }

    void aLinkAtTheNameIsNeverWrittenThrough()
    {
        QFETCH(StickyFolder::Item, item);
        QFETCH(Replace, replace);
        const StickyFolder folder(item);
        QVERIFY(folder.isReady());

        const std::optional<QString> failure = replace(folder.itemPath(), QByteArray("{}\n"));
        QVERIFY2(folder.changes().isEmpty(), qPrintable(folder.changes().join(QStringLiteral("; "))));
        if (folder.isLink()) {
            QCOMPARE(failure, WholeFile::linkRefusedText(folder.name()));
            return;
        }
        QCOMPARE(failure, std::nullopt);
        QVERIFY(read(folder.itemPath()) != StickyFolder::ownBytes());
        struct stat info {};
        QCOMPARE(::lstat(QFile::encodeName(folder.itemPath()).constData(), &info), 0);
        QVERIFY(S_ISREG(info.st_mode));
        QCOMPARE(int(info.st_mode & 07777), StickyFolder::ownMode);
    }

    void failureCarriesTheSystemsCode()
    {
        SmallVolume volume;
        if (!volume.isMounted())
            QSKIP(qPrintable(volume.whyNot()));
        QVERIFY(volume.fill());
        const auto failure = WholeFile::replace(volume.path() + QStringLiteral("/marker.json"), "{}");
        QVERIFY(failure);
        QCOMPARE(failure->code, ENOSPC);

        // A folder that does not exist: the system's own reason, nothing made.
        const auto missing = WholeFile::replace(volume.path() + QStringLiteral("/nowhere/marker.json"), "{}");
        QVERIFY(missing);
        QVERIFY(!missing->reason.isEmpty());
        QVERIFY(!QFile::exists(volume.path() + QStringLiteral("/nowhere")));
    }
};

WENDLOW_TEST_MAIN(TestWholeFile)
#include "tst_WholeFile.moc"
