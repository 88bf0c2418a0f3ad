// The data folder and the store are the owner's alone however they are reached, a link inside
// Wendlow's folders is never followed, and a tightening that cannot be done says so.
#include "FileModes.h"
#include "SmallVolume.h"
#include "Store/AudioFiles.h"
#include "Store/ModelContainer.h"
#include "Store/WendlowStore.h"
#include "TestEnvironment.h"
#include "Utils/OwnerOnly.h"
#include "Utils/PrivateFolder.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// An account that owns nothing here.
constexpr uid_t otherUser = 65534;

// chmod sets exactly these bits whatever the umask, which QDir().mkpath() and QFile::open() do
// not, so tests call it after making an entry. It follows a link, so it is given the real folder
// or file.
bool setMode(const QString &path, mode_t mode)
{
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

// A store made elsewhere under umask 022 by an earlier run: folder 0755, store 0644.
bool makeOpenStore(const QString &folder)
{
    // The container itself is not kept: the call is made for the Wendlow.store it leaves in the
    // folder. The modes are loosened afterwards, so those it was made with do not matter. If no
    // store was made, setMode() fails on the missing file and the caller's QVERIFY stops the test.
    WendlowStore::container(folder);
    return setMode(folder, 0755) && setMode(folder + QStringLiteral("/Wendlow.store"), 0644);
}

} // namespace

class TestOwnerOnly : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        const QString data = WendlowStore::realFolder();
        // The row with a linked data folder leaves a link whose temporary target is already gone.
        // removeRecursively() does nothing for a folder that does not exist, so the link has to be
        // unlinked first or it would be in the way of the next row. On a real folder this remove()
        // merely fails, and the next line does the work.
        QFile::remove(data);
        QDir(data).removeRecursively();
    }

    void dataFolderAndStoreArePrivateHoweverReached_data()
    {
        QTest::addColumn<bool>("folderLinked"); // the data folder is a link to a folder elsewhere
        QTest::addColumn<bool>("storeLinked"); // Wendlow.store is a link to a store elsewhere
        QTest::addRow("a folder holding the store") << false << false;
        QTest::addRow("a data folder that is a link to a 0755 folder") << true << false;
        QTest::addRow("a store that is a link to a 0644 store") << false << true;
    }

    void dataFolderAndStoreArePrivateHoweverReached()
    {
        QFETCH(bool, folderLinked);
        QFETCH(bool, storeLinked);
        QTemporaryDir elsewhere;
        const QString data = WendlowStore::realFolder();
        // The folder that really holds the files, so that modes are read from it and not from a
        // link that leads to it.
        const QString real = folderLinked ? elsewhere.filePath(QStringLiteral("moved")) : data;
        // Only the parent is made here, because QFile::link() below needs the name of the data
        // folder to be free.
        QVERIFY(QDir().mkpath(QFileInfo(data).path()));
        QVERIFY(makeOpenStore(storeLinked ? elsewhere.filePath(QStringLiteral("drive")) : real));
        if (folderLinked)
            QVERIFY(QFile::link(real, data));
        if (storeLinked) {
            // In this row makeOpenStore() worked on "drive", so the data folder does not exist
            // yet. It too starts at 0755, to show that the folder is tightened as well as the
            // store behind the link.
            QVERIFY(QDir().mkpath(data) && setMode(data, 0755));
            QVERIFY(QFile::link(elsewhere.filePath(QStringLiteral("drive/Wendlow.store")), data + QStringLiteral("/Wendlow.store")));
        }
        const QString store = storeLinked ? elsewhere.filePath(QStringLiteral("drive/Wendlow.store")) : real + QStringLiteral("/Wendlow.store");
        // Proves the open modes before the store is opened; without this the checks for 700 and
        // 600 could pass with nothing having been changed.
        QCOMPARE(FileModes::wrong({real}, QStringLiteral("755")), QStringList());
        QCOMPARE(FileModes::wrong({store}, QStringLiteral("644")), QStringList());

        // Held in a variable so that the modes are read while the store is open.
        auto container = WendlowStore::container(false);
        QCOMPARE(FileModes::wrong({real}, QStringLiteral("700")), QStringList());
        QCOMPARE(FileModes::wrong({store}, QStringLiteral("600")), QStringList());
        // The links stay what they were.
        if (folderLinked)
            QCOMPARE(QFileInfo(data).symLinkTarget(), real);
        if (storeLinked)
            QCOMPARE(QFileInfo(data + QStringLiteral("/Wendlow.store")).symLinkTarget(), store);
    }

    // Inside Wendlow's folders a link leads to what is not Wendlow's: it is left as it is.
    void aLinkInsideIsNotFollowed()
    {
        QTemporaryDir elsewhere;
        const QString theirs = elsewhere.filePath(QStringLiteral("OtherRecorder"));
        QVERIFY(QDir().mkpath(theirs) && setMode(theirs, 0755));
        const QString data = WendlowStore::realFolder();
        QVERIFY(QDir().mkpath(data));
        QVERIFY(QFile::link(theirs, AudioFiles::folder(data)));

        // QTest wants the expected message announced before the call that logs it, and fails the
        // test if it never comes.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Recordings is not made private: it is a link$")));
        WendlowStore::container(false);
        QCOMPARE(FileModes::wrong({theirs}, QStringLiteral("755")), QStringList());
        // The refused link does not keep the data folder around it from being tightened.
        QCOMPARE(FileModes::wrong({data}, QStringLiteral("700")), QStringList());
    }

    // Each is told in the log and never reported as done; what is there keeps its mode.
    void aTighteningThatFailsIsNotDone_data()
    {
        QTest::addColumn<QString>("kind");
        // Goes into an anchored pattern, so the logged line must end with exactly this text. For
        // the read-only volume it is the system's own wording of the error.
        QTest::addColumn<QString>("reason"); // as logged
        QTest::addRow("a folder of another user") << "other user" << "it belongs to another user";
        QTest::addRow("a folder on a read-only volume") << "read-only" << "Read-only file system";
        QTest::addRow("a link to a folder") << "link" << "it is a link";
        QTest::addRow("a FIFO") << "fifo" << "it is neither a file nor a folder";
    }

    void aTighteningThatFailsIsNotDone()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        SmallVolume volume;
        // The warning begins with the last part of the path, so each kind of entry has to be
        // called "Recordings".
        QString path = dir.filePath(QStringLiteral("Recordings"));
        QString shown = path; // what keeps its mode: the entry, or what a link leads to
        if (kind == QLatin1String("other user")) {
            QVERIFY(QDir().mkpath(path) && setMode(path, 0755));
            // Only root may give a folder away; for an ordinary user the row is skipped rather
            // than failed.
            if (::chown(QFile::encodeName(path).constData(), otherUser, otherUser) != 0)
                QSKIP("giving a folder to another user needs root");
        } else if (kind == QLatin1String("read-only")) {
            if (!volume.isMounted())
                QSKIP(qPrintable(volume.whyNot()));
            // The folder must be made and opened to 0755 while the volume still takes writes.
            path = shown = volume.path() + QStringLiteral("/Recordings");
            QVERIFY(QDir().mkpath(path) && setMode(path, 0755));
            QVERIFY(volume.makeReadOnly());
        } else if (kind == QLatin1String("link")) {
            // The link gets the path to tighten, while the mode to watch is that of the folder
            // behind it.
            shown = dir.filePath(QStringLiteral("theirs"));
            QVERIFY(QDir().mkpath(shown) && setMode(shown, 0755));
            QVERIFY(QFile::link(shown, path));
        } else {
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0644), 0);
        }
        // Read rather than assumed: the umask takes bits off what mkfifo() is asked for, so a FIFO
        // need not be 0644.
        const QString before = FileModes::of(shown);
        const QRegularExpression logged(QStringLiteral("^Recordings is not made private: ") + QRegularExpression::escape(reason) + u'$');

        QTest::ignoreMessage(QtWarningMsg, logged);
        QVERIFY(!OwnerOnly::tighten(path));
        QCOMPARE(FileModes::of(shown), before);

        if (kind == QLatin1String("fifo"))
            return; // not a folder: PrivateFolder::create() already refuses it
        // One ignoreMessage() covers one message, and own() is expected to log the same warning
        // again.
        QTest::ignoreMessage(QtWarningMsg, logged);
        QString error;
        QVERIFY(!PrivateFolder::own(path, &error));
        QCOMPARE(error, QStringLiteral("The folder %1 cannot be made private").arg(path));
        QCOMPARE(FileModes::of(shown), before);
    }

    void whatIsMissingOrAlreadyPrivateIsDone_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addRow("nothing there") << "";
        QTest::addRow("a 0755 folder of this user") << "folder";
        QTest::addRow("a 0644 file of this user") << "file";
        QTest::addRow("a 0700 folder of another user") << "other user";
    }

    void whatIsMissingOrAlreadyPrivateIsDone()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("entry"));
        // For the row with nothing there, tighten() must succeed and must not create the entry, so
        // the mode still reads "missing" afterwards.
        QString expected = QStringLiteral("missing");
        if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(path) && setMode(path, 0755));
            expected = QStringLiteral("700");
        } else if (kind == QLatin1String("file")) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(setMode(path, 0644));
            expected = QStringLiteral("600");
        } else if (kind == QLatin1String("other user")) {
            // Already 0700, so there is nothing to tighten and the other owner does not matter.
            // The same owner with a 0755 folder is a failure in aTighteningThatFailsIsNotDone().
            QVERIFY(QDir().mkpath(path) && setMode(path, 0700));
            if (::chown(QFile::encodeName(path).constData(), otherUser, otherUser) != 0)
                QSKIP("giving a folder to another user needs root");
            expected = QStringLiteral("700");
        }
        QVERIFY(OwnerOnly::tighten(path));
        QCOMPARE(FileModes::of(path), expected);
    }
};

WENDLOW_TEST_MAIN(TestOwnerOnly)
#include "tst_OwnerOnly.moc"
