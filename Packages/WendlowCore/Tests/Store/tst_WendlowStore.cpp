/*
 * Exercises the store through containers and contexts, then looks at the files underneath. Most
 * disk tests follow one path: open a container on a folder, insert records into a context, save,
 * and look again through a new container or context, so that the answer comes from the store and
 * not from the objects just made. Containers live in inner blocks where they must be closed before
 * the folder is opened again. Helpers go behind the store's back with raw SQL and file digests, to
 * damage a store or to show that a refused one was left unchanged. The first slots need no store
 * and check the rules of single records.
 */
#include "FileModes.h"
#include "Store/AudioFiles.h"
#include "Store/Dictation.h"
#include "Store/ExactFix.h"
#include "Store/ModelContainer.h"
#include "Store/ModelContext.h"
#include "Store/NameTerm.h"
#include "Store/StoreError.h"
#include "Store/StoreSchema.h"
#include "Store/WendlowStore.h"
#include "StoreWriteLock.h"
#include "TestEnvironment.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>
#include <sys/stat.h>

namespace {

// A file that cannot be opened gives an empty digest, so two failed reads would compare equal.
// Where a digest must show that a store is unchanged, check as well that the file is still there.
QByteArray digestOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// Works on a connection of its own, and sqlite3_open creates the file if there is none. A failed
// check returns from this helper only: the test is marked as failed, but its caller carries on.
void runSql(const QString &path, const char *sql)
{
    sqlite3 *db = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    char *error = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &error);
    // The message is copied before SQLite's buffer is freed. On success the pointer stays null,
    // and sqlite3_free accepts that.
    const QString message = QString::fromUtf8(error ? error : "");
    sqlite3_free(error);
    // Closes before the result is checked, because a failing check returns at once and would leave
    // the connection open. Closing the last connection also moves the write-ahead log into the
    // main file, where a digest can see the change.
    sqlite3_close(db);
    QVERIFY2(rc == SQLITE_OK, qPrintable(message));
}

// The tests never delete these records themselves; each one is handed to a context. The duration
// of 1.5 is the value that recordsSurviveReopening expects back.
Dictation *typed(const QString &text)
{
    return new Dictation(text, std::nullopt, DictationStatus::typed, std::nullopt, 1.5);
}

} // namespace

// Disk tests use a temporary folder each, except for two that open the real data folder and so
// share it within a run. Slots that call container(true) touch no file.
class TestWendlowStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void statusReadsUnknownAsTyped_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<int>("status");
        QTest::addRow("typed") << "typed" << int(DictationStatus::typed);
        QTest::addRow("failed") << "failed" << int(DictationStatus::failed);
        QTest::addRow("cancelled") << "cancelled" << int(DictationStatus::cancelled);
        QTest::addRow("other case") << "Typed" << int(DictationStatus::typed);
        // The match is exact: "Failed" is not read as failed but falls back to typed like any
        // unknown word.
        QTest::addRow("Failed in other case") << "Failed" << int(DictationStatus::typed);
        QTest::addRow("unknown") << "deleted" << int(DictationStatus::typed);
        QTest::addRow("empty") << "" << int(DictationStatus::typed);
    }

    void statusReadsUnknownAsTyped()
    {
        QFETCH(QString, raw);
        QFETCH(int, status);
        Dictation record({});
        record.setStatusRaw(raw);
        QCOMPARE(int(record.status()), status);
        // fromRaw tells known words from unknown ones, while status() hides the difference by
        // falling back to typed.
        QCOMPARE(DictationStatus::fromRaw(raw).has_value(), raw == "typed" || raw == "failed" || raw == "cancelled");
    }

    void writingStatusStoresItsRawValue()
    {
        Dictation record({});
        record.setStatus(DictationStatus::cancelled);
        QCOMPARE(record.statusRaw(), QStringLiteral("cancelled"));
    }

    void originalIfChanged_data()
    {
        QTest::addColumn<std::optional<QString>>("original");
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<QString>>("expected");
        const std::optional<QString> none;
        QTest::addRow("none") << none << "Hello." << none;
        // An empty original counts as no original, even though it differs from the text.
        QTest::addRow("empty") << std::optional<QString>("") << "Hello." << none;
        QTest::addRow("equal") << std::optional<QString>("Hello.") << "Hello." << none;
        // One text spells the accented letter as two code points, the other as one. A plain
        // QString comparison calls them different, so the comparison has to treat canonical equals
        // as the same.
        QTest::addRow("canonically equal")
            << std::optional<QString>(QStringLiteral("Cafe\u0301")) << QStringLiteral("Caf\u00e9") << none;
        QTest::addRow("case differs") << std::optional<QString>("hello.") << "Hello." << std::optional<QString>("hello.");
        QTest::addRow("words differ") << std::optional<QString>("um hello") << "Hello." << std::optional<QString>("um hello");
    }

    void originalIfChanged()
    {
        QFETCH(std::optional<QString>, original);
        QFETCH(QString, text);
        QFETCH(std::optional<QString>, expected);
        Dictation record(text, original, DictationStatus::typed, std::nullopt, 1.0);
        QCOMPARE(record.originalIfChanged(), expected);
    }

    void variants_data()
    {
        QTest::addColumn<QString>("wrong");
        QTest::addColumn<QStringList>("variants");
        QTest::addRow("two") << "teh, hte" << QStringList{"teh", "hte"};
        // Splitting at the commas gives a blank, " a ", nothing and " b ". Trimming and then
        // dropping the empty parts leaves a and b in their order.
        QTest::addRow("blanks and empties") << " , a ,, b " << QStringList{"a", "b"};
        QTest::addRow("repeats kept") << "a, a" << QStringList{"a", "a"};
        QTest::addRow("empty") << "" << QStringList{};
        // The trimming takes blanks, tabs and no-break spaces but not line breaks, so
        // QString::trimmed would not do here: it would cut the line break as well.
        QTest::addRow("line break kept") << "teh\n, hte" << QStringList{"teh\n", "hte"};
        QTest::addRow("tab and no-break space trimmed") << QStringLiteral("\tteh\u00a0") << QStringList{"teh"};
    }

    void variants()
    {
        QFETCH(QString, wrong);
        QFETCH(QStringList, variants);
        QCOMPARE(ExactFix(wrong, QStringLiteral("the")).variants(), variants);
    }

    void recordsSurviveReopening()
    {
        QTemporaryDir dir;
        // None of these folders exists yet, so opening the store has to make the whole chain.
        const QString folder = dir.filePath(QStringLiteral("a/b/com.pardu.wendlow"));
        QUuid dictationId;
        {
            auto container = WendlowStore::container(folder);
            ModelContext &context = container->mainContext();
            Dictation *record = typed(QStringLiteral("First words."));
            record->setOriginalText(QStringLiteral("first words"));
            record->setAudioFileName(std::nullopt);
            // The id is copied out because the record is not used beyond this block; the reopened
            // store has to supply an equal one.
            dictationId = record->id();
            QVERIFY(context.insert(record));
            QVERIFY(context.insert(new ExactFix(QStringLiteral("teh"), QStringLiteral("the"))));
            QVERIFY(context.insert(new NameTerm(QStringLiteral("Acme"))));
            QVERIFY(context.save());
        }
        QVERIFY(QFile::exists(folder + QStringLiteral("/Wendlow.store")));
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(folder).constData(), &info), 0);
        // The mask drops the file type bits and leaves the permissions, which must allow the owner
        // alone.
        QCOMPARE(info.st_mode & 0777, 0700u);

        auto container = WendlowStore::container(folder);
        ModelContext &context = container->mainContext();
        const auto dictations = context.fetch<Dictation>().value();
        QCOMPARE(dictations.size(), 1);
        QCOMPARE(dictations.first()->id(), dictationId);
        QCOMPARE(dictations.first()->text(), QStringLiteral("First words."));
        QCOMPARE(dictations.first()->originalText(), std::optional<QString>(QStringLiteral("first words")));
        QCOMPARE(dictations.first()->duration(), 1.5);
        QCOMPARE(context.fetch<ExactFix>()->first()->replacement(), QStringLiteral("the"));
        QCOMPARE(context.fetch<NameTerm>()->first()->term(), QStringLiteral("Acme"));
        // One object per record: a second fetch hands out the same one.
        QCOMPARE(context.fetch<Dictation>()->first(), dictations.first());
    }

    // The data folder deleted under the running program: the next save makes the folder and the
    // store again, private, with everything the run holds (what it read and what it saved since),
    // and a later open finds it all. A file someone put in its place is never written over, and
    // the save says it failed.
    void aStoreRemovedUnderTheProgramIsMadeAgain_data()
    {
        QTest::addColumn<bool>("replaced");
        QTest::newRow("the data folder deleted") << false;
        QTest::newRow("another file put in the store's place") << true;
    }

    void aStoreRemovedUnderTheProgramIsMadeAgain()
    {
        QFETCH(bool, replaced);
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("com.pardu.wendlow"));
        const QString store = folder + QStringLiteral("/Wendlow.store");
        auto container = WendlowStore::container(folder);
        ModelContext &context = container->mainContext();
        QVERIFY(context.insert(typed(QStringLiteral("Before."))));
        QVERIFY(context.save());
        // Made before the folder goes, and with no records read, so the recovery has to work for a
        // second context as well as for the main one.
        const auto other = container->makeContext();
        // On Linux a deleted file lives on for those who have it open. Writes through the old
        // connection would succeed and be lost, so the save has to notice that the path no longer
        // leads to its file.
        QVERIFY(QDir(folder).removeRecursively());
        if (replaced) {
            QVERIFY(QDir().mkpath(folder));
            QFile file(store);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("the user's");
        }

        QVERIFY(context.insert(typed(QStringLiteral("After."))));
        QCOMPARE(context.save(), !replaced);
        // This save comes after the main context has made the store again, so it must add to the
        // new file and not replace it.
        QVERIFY(other->insert(typed(QStringLiteral("Cancelled."))));
        QCOMPARE(other->save(), !replaced);
        if (replaced) {
            // The failure is reported as notWritable, and the digest below shows that the bytes of
            // the other file are still the same.
            QCOMPARE(context.lastSaveFailure(), std::optional<WriteFailure>(WriteFailure::notWritable));
            QCOMPARE(digestOf(store), QCryptographicHash::hash("the user's", QCryptographicHash::Sha256));
            return;
        }
        // wrong() lists the paths whose mode differs, so an empty list means that all match, and a
        // failure names the culprits.
        QCOMPARE(FileModes::wrong({folder}, QStringLiteral("700")), QStringList());
        QCOMPARE(FileModes::wrong({store, store + QStringLiteral("-wal")}, QStringLiteral("600")), QStringList());
        // Closes the container before the folder is opened anew. "Before." was saved only into the
        // deleted file, so finding it now means that it was written again from memory.
        container.reset();

        auto again = WendlowStore::container(folder);
        QStringList texts;
        const QList<Dictation *> records = again->mainContext().fetch<Dictation>().value();
        for (const Dictation *record : records)
            texts << record->text();
        // Sorted so that the comparison does not depend on the order in which records are fetched.
        texts.sort();
        QCOMPARE(texts, (QStringList{"After.", "Before.", "Cancelled."}));
    }

    void memoryStoreKeepsNothing()
    {
        {
            auto container = WendlowStore::container(true);
            QVERIFY(container->isInMemory());
            container->mainContext().insert(typed(QStringLiteral("gone")));
            QVERIFY(container->mainContext().save());
            QCOMPARE(container->mainContext().count<Dictation>(), 1);
        }
        // A second memory store starts empty: the two containers share no data, although the first
        // one was saved.
        auto again = WendlowStore::container(true);
        QCOMPARE(again->mainContext().count<Dictation>(), 0);
    }

    void dataFolderStoreIsTheRealOne()
    {
        auto container = WendlowStore::container(false);
        QCOMPARE(container->storePath(), WendlowStore::realFolder() + QStringLiteral("/Wendlow.store"));
        // The folder is compared with the environment variable, not with a fixed path, so the
        // environment of the test run decides where the real store lies.
        QVERIFY(WendlowStore::realFolder().startsWith(QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME"))));
    }

    void pathBelowAFileThrows()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("plain"));
        QFile plain(file);
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.write("x");
        plain.close();
        // The first path needs a folder below a regular file, the second names the regular file
        // itself as the folder. Both must throw and not return a container that cannot save.
        QVERIFY_THROWS_EXCEPTION(StoreError, WendlowStore::container(file + QStringLiteral("/data")));
        QVERIFY_THROWS_EXCEPTION(StoreError, WendlowStore::container(file));
    }

    void unopenableStoreIsLeftAsItWas_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addRow("not a database") << "garbage";
        QTest::addRow("another program's database") << "foreign";
        QTest::addRow("another schema version") << "version";
        QTest::addRow("records of another shape") << "shape";
        QTest::addRow("damaged page") << "page";
    }

    // Each kind of damage is prepared first and the digest taken last. Opening must then throw
    // without changing a byte, so a store that this program cannot read is neither repaired nor
    // replaced.
    void unopenableStoreIsLeftAsItWas()
    {
        QFETCH(QString, damage);
        QTemporaryDir dir;
        const QString store = dir.filePath(QStringLiteral("Wendlow.store"));
        if (damage == "garbage") {
            QFile file(store);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The pattern starts 7, 138, 13 and is the same on each run. It does not begin with
            // the header of an SQLite file.
            QByteArray bytes(8192, '\0');
            for (int i = 0; i < bytes.size(); ++i)
                bytes[i] = char((i * 131 + 7) & 0xff);
            file.write(bytes);
        } else if (damage == "foreign") {
            // A healthy database, but with none of the store's tables, so a check that SQLite can
            // open the file is not enough to accept it.
            runSql(store, "CREATE TABLE notes (body TEXT); INSERT INTO notes VALUES ('keep me');");
        } else {
            {
                auto container = WendlowStore::container(dir.path());
                // The 200 texts come to about 78,000 characters, enough to fill more than the
                // eight pages of 4096 bytes that the page damage asks for.
                for (int i = 0; i < 200; ++i)
                    container->mainContext().insert(typed(QStringLiteral("Words of record %1 ").arg(i).repeated(20)));
                QVERIFY(container->mainContext().save());
            }
            if (damage == "version")
                runSql(store, "UPDATE meta SET value = '2.0.0'");
            else if (damage == "shape")
                runSql(store, "ALTER TABLE NameTerm ADD COLUMN colour TEXT");
            else {
                // Leaving write-ahead mode moves all pages into the main file and removes the log.
                // Otherwise a sound copy of a page in the log could hide the damage.
                runSql(store, "PRAGMA journal_mode = DELETE");
                QFile file(store);
                QVERIFY(file.open(QIODevice::ReadWrite));
                QVERIFY(file.size() > 8 * 4096);
                // Page headers in the middle of the file become nonsense.
                for (int page = 3; page < 6; ++page) {
                    // Index 3 starts at byte 12288 and is the fourth page, since SQLite counts
                    // pages from 1. Sixteen bytes cover the header of a tree page, whose first
                    // byte gives its type, and 0x5a is no valid type.
                    file.seek(qint64(page) * 4096);
                    file.write(QByteArray(16, '\x5a'));
                }
            }
        }
        const QByteArray digest = digestOf(store);

        QVERIFY_THROWS_EXCEPTION(StoreError, WendlowStore::container(dir.path()));
        QCOMPARE(digestOf(store), digest);
        // Guards against a store that was moved aside, which a digest by itself might not tell
        // from an unreadable one.
        QVERIFY(QDir(dir.path()).entryList(QDir::Files).contains(QStringLiteral("Wendlow.store")));

        // The launch falls back to the memory-only store, which works.
        auto fallback = WendlowStore::container(true);
        fallback->mainContext().insert(typed(QStringLiteral("kept in memory")));
        QVERIFY(fallback->mainContext().save());
        QCOMPARE(digestOf(store), digest);
    }

    // In the first row only the file is missing, so creating it through the link would work. In
    // the second its folder is missing too, so it would fail unless the folder were made.
    void aLinkToNothingIsLeftAlone_data()
    {
        QTest::addColumn<QString>("target"); // under the temporary folder
        QTest::addRow("a file that does not exist, in a folder that does") << "drive/Wendlow.store";
        QTest::addRow("a folder that does not exist") << "gone/Wendlow.store";
    }

    // A store moved onto a drive that is not mounted: the link leads into the empty mount folder.
    void aLinkToNothingIsLeftAlone()
    {
        QFETCH(QString, target);
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("data"));
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("drive"))));
        const QString link = folder + QStringLiteral("/Wendlow.store");
        // The link has no file at its end. An open that may create files would follow it and start
        // an empty store in the mount folder, which the real drive would later cover.
        QVERIFY(QFile::link(dir.filePath(target), link));

        QVERIFY_THROWS_EXCEPTION(StoreError, WendlowStore::container(folder));
        QCOMPARE(QFileInfo(link).symLinkTarget(), dir.filePath(target));
        // Hidden shows leftover dot files, and System is needed for links that lead nowhere.
        // Without it the store's own link would not be listed in the data folder.
        const auto everything = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
        QCOMPARE(QDir(dir.filePath(QStringLiteral("drive"))).entryList(everything), QStringList());
        QCOMPARE(QDir(folder).entryList(everything), QStringList{"Wendlow.store"});
    }

    void storeFilesAreTheOwnersAlone_data()
    {
        // The masks are octal. With 022 or 000 a file made as 0644 stays readable by others, and
        // with 0277 even 0600 shrinks to 0400. Passing a mode at creation is therefore not enough;
        // it has to be set afterwards.
        QTest::addColumn<int>("mask");
        QTest::addColumn<bool>("earlier"); // a store and its side files made 0644 by an earlier run
        QTest::addRow("a new store, umask 022") << 022 << false;
        QTest::addRow("a new store, umask 000") << 0 << false;
        QTest::addRow("a new store, umask 277") << 0277 << false;
        QTest::addRow("a store of an earlier run, 0644 with its side files") << 022 << true;
    }

    void storeFilesAreTheOwnersAlone()
    {
        QFETCH(int, mask);
        QFETCH(bool, earlier);
        QTemporaryDir dir;
        const QString store = dir.filePath(QStringLiteral("Wendlow.store"));
        const QStringList files{store, store + QStringLiteral("-wal"), store + QStringLiteral("-shm")};
        sqlite3 *other = nullptr; // another connection keeps the side files there
        if (earlier) {
            // The temporary container is destroyed at the end of this statement and leaves a
            // closed store to open again.
            WendlowStore::container(dir.path());
            QCOMPARE(sqlite3_open(QFile::encodeName(store).constData(), &other), SQLITE_OK);
            // Opening a connection does not touch the file yet. The query does, and it makes
            // SQLite create the -wal and -shm files, which stay as long as this connection is
            // open.
            QCOMPARE(sqlite3_exec(other, "SELECT count(*) FROM Dictation", nullptr, nullptr, nullptr), SQLITE_OK);
            for (const QString &file : files)
                QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
            QCOMPARE(FileModes::wrong(files, QStringLiteral("644")), QStringList());
        }
        {
            const FileModes::Umask creation{mode_t(mask)};
            auto container = WendlowStore::container(dir.path());
            container->mainContext().insert(typed(QStringLiteral("Private words.")));
            QVERIFY(container->mainContext().save());
            // Checked while the container is open, because SQLite removes the side files when the
            // last connection closes.
            QCOMPARE(FileModes::wrong(files, QStringLiteral("600")), QStringList());
        }
        // Closing a null connection does nothing, so the rows without a second connection need no
        // branch.
        sqlite3_close(other);
    }

    // Opening the store tightens folders that belong to the program, but leaves the mode of a
    // folder the user chose, which others may be meant to read.
    void wendlowsOwnFoldersAreTightened_data()
    {
        QTest::addColumn<bool>("own");
        QTest::addColumn<QString>("mode");
        QTest::addRow("the real data folder") << true << "700";
        QTest::addRow("a folder the user named") << false << "755";
    }

    void wendlowsOwnFoldersAreTightened()
    {
        QFETCH(bool, own);
        QFETCH(QString, mode);
        QTemporaryDir dir;
        const QString folder = own ? WendlowStore::realFolder() : dir.filePath(QStringLiteral("chosen"));
        const QStringList folders{folder, AudioFiles::folder(folder)};
        // These flags add up to 0755. They are set after mkpath because the mode it leaves depends
        // on the umask.
        const auto open = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
            | QFile::ReadOther | QFile::ExeOther;
        for (const QString &made : folders)
            QVERIFY(QDir().mkpath(made) && QFile::setPermissions(made, open));
        // Opening alone has to do the tightening: nothing is inserted or saved, and the container
        // is gone at once.
        WendlowStore::container(folder);
        QCOMPARE(FileModes::wrong(folders, mode), QStringList());
    }

    // A file of zero length is a valid new database to SQLite, so it has to become a store and not
    // be refused like a file of garbage.
    void emptyStoreFileBecomesAStore()
    {
        QTemporaryDir dir;
        QFile empty(dir.filePath(QStringLiteral("Wendlow.store")));
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.close();
        auto container = WendlowStore::container(dir.path());
        container->mainContext().insert(typed(QStringLiteral("one")));
        QVERIFY(container->mainContext().save());
    }

    void changesAreSignalled()
    {
        auto container = WendlowStore::container(true);
        ModelContext &context = container->mainContext();
        QSignalSpy inserted(&context, &ModelContext::inserted);
        QSignalSpy removed(&context, &ModelContext::removed);
        QSignalSpy saved(&context, &ModelContext::saved);
        QSignalSpy edited(&context, &ModelContext::edited);
        Dictation *record = typed(QStringLiteral("a"));
        // These two spies watch the record itself and are attached before it is inserted. The
        // others watch the context, which passes an edit on only for records it holds.
        QSignalSpy textChanged(record, &Dictation::textChanged);
        QSignalSpy changed(record, &StoredRecord::changed);
        context.insert(record);
        QCOMPARE(inserted.count(), 1);
        record->setText(QStringLiteral("b"));
        // Setting the same text again changes nothing, so each of the three counts below stays at
        // 1 and not 2.
        record->setText(QStringLiteral("b"));
        QCOMPARE(textChanged.count(), 1);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(edited.count(), 1);
        QVERIFY(context.save());
        QCOMPARE(saved.count(), 1);
        context.remove(record);
        QCOMPARE(removed.count(), 1);
        // The record can still be asked after its removal, before any save, and the count leaves
        // it out at once.
        QVERIFY(record->isDeleted());
        QCOMPARE(context.count<Dictation>(), 0);
    }

    void changesAndDeletionsAreWrittenOnSave()
    {
        QTemporaryDir dir;
        QUuid keptId;
        {
            auto container = WendlowStore::container(dir.path());
            ModelContext &context = container->mainContext();
            Dictation *kept = typed(QStringLiteral("before"));
            Dictation *dropped = typed(QStringLiteral("dropped"));
            keptId = kept->id();
            context.insert(kept);
            context.insert(dropped);
            QVERIFY(context.save());
            // The second save has to update one existing row and delete another. The reopened
            // store must then show one record, with both changed fields.
            kept->setText(QStringLiteral("after"));
            kept->setStatus(DictationStatus::failed);
            context.remove(dropped);
            QVERIFY(context.hasChanges());
            QVERIFY(context.save());
            QVERIFY(!context.hasChanges());
        }
        auto container = WendlowStore::container(dir.path());
        const auto records = container->mainContext().fetch<Dictation>().value();
        QCOMPARE(records.size(), 1);
        QCOMPARE(records.first()->id(), keptId);
        QCOMPARE(records.first()->text(), QStringLiteral("after"));
        QCOMPARE(records.first()->status(), DictationStatus::failed);
    }

    void oneRecordPerId()
    {
        QTemporaryDir dir;
        const QUuid id = QUuid::createUuid();
        {
            auto container = WendlowStore::container(dir.path());
            ModelContext &context = container->mainContext();
            context.insert(new Dictation({id, Clock::now(), QStringLiteral("first"), std::nullopt, DictationStatus::typed, std::nullopt, 1}));
            QVERIFY(context.save());
            // The undo of a deletion inserts a new record with the old values.
            context.insert(new Dictation({id, Clock::now(), QStringLiteral("second"), std::nullopt, DictationStatus::typed, std::nullopt, 1}));
            // The new record takes the place of the old one with the same id, in the context at
            // once and in the store on the next save. Adding a second row instead would give two
            // records after reopening.
            QCOMPARE(context.count<Dictation>(), 1);
            QVERIFY(context.save());
        }
        auto container = WendlowStore::container(dir.path());
        const auto records = container->mainContext().fetch<Dictation>().value();
        QCOMPARE(records.size(), 1);
        QCOMPARE(records.first()->text(), QStringLiteral("second"));
    }

    void failedSaveKeepsChangesPending()
    {
        QTemporaryDir dir;
        auto container = WendlowStore::container(dir.path());
        ModelContext &context = container->mainContext();
        context.insert(typed(QStringLiteral("waits")));

        {
            // The test holds the write lock itself, so the save must report failure and keep the
            // record pending. The block ends the hold, and the same save then succeeds without a
            // new insert.
            const StoreWriteLock lock(container->storePath());
            QVERIFY(lock.isHeld());
            QVERIFY(!context.save());
            QVERIFY(context.hasChanges());
        }

        QVERIFY(context.save());
        // A fresh context has no pending records of its own, so its count of 1 shows what reached
        // the store.
        auto second = container->makeContext();
        QCOMPARE(second->count<Dictation>(), 1);
    }

    void schemaIsBuiltOnce()
    {
        // Compares addresses, not contents: each call has to return a reference to the same
        // object.
        QCOMPARE(&WendlowStore::schema(), &WendlowStore::schema());
        QCOMPARE(WendlowStore::schema().version, QStringLiteral("1.0.0"));
        QCOMPARE(WendlowStore::schema().entities.size(), 3);
    }
};

WENDLOW_TEST_MAIN(TestWendlowStore)
#include "tst_WendlowStore.moc"
