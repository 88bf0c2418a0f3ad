#include "ModelContainer.h"

#include "ModelContext.h"
#include "SqliteDatabase.h"
#include "SqliteStatement.h"
#include "StoreEntity.h"
#include "StoreError.h"
#include "StoreSchema.h"
#include "Utils/Log.h"
#include "Utils/OwnerOnly.h"
#include "Utils/PrivateFolder.h"
#include "WendlowStore.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// "WDLW": marks a store file as ours in the SQLite header.
constexpr qint64 applicationId = 0x57444C57;

enum class Shape { Empty, Ours };

QString columnsOf(SqliteDatabase &db, const char *table)
{
    QStringList names;
    const QByteArray sql = QByteArray("SELECT name FROM pragma_table_info('") + table + "') ORDER BY cid";
    SqliteStatement statement(db, sql.constData());
    while (statement.isValid() && statement.step() == SqliteStatement::Step::Row)
        names.append(statement.text(0));
    return names.join(QLatin1Char(','));
}

// `why` names no file: it is also the reason the log gives at its default level.
[[noreturn]] void refuse(const QString &path, const QString &why, StoreError::Cause cause = StoreError::Cause::other)
{
    throw StoreError(QStringLiteral("The store %1 cannot be opened: %2").arg(path, why), why, cause);
}

// Reads an existing file without writing to it and says whether it is a store of this schema.
Shape inspect(SqliteDatabase &db, const QString &path)
{
    bool ok = false;
    const qint64 tables = db.queryInteger("SELECT count(*) FROM sqlite_master", &ok);
    if (!ok)
        refuse(path, db.errorMessage());
    if (tables == 0)
        return Shape::Empty;
    if (db.queryInteger("PRAGMA application_id") != applicationId)
        refuse(path, QStringLiteral("it is not a Wendlow store"));
    const QString version = db.queryText("SELECT value FROM meta WHERE key = 'schemaVersion'", &ok);
    if (!ok || version != WendlowStore::schema().version)
        refuse(path, QStringLiteral("it has schema version “%1”").arg(version));
    for (const StoreEntity *entity : WendlowStore::schema().entities) {
        if (columnsOf(db, entity->table) != QLatin1String(entity->columns))
            refuse(path, QStringLiteral("its %1 records have another shape").arg(QLatin1String(entity->table)));
    }
    const QString check = db.queryText("PRAGMA quick_check", &ok);
    if (!ok || check != QLatin1String("ok"))
        refuse(path, QStringLiteral("it is damaged"));
    return Shape::Ours;
}

void createSchema(SqliteDatabase &db, const QString &path)
{
    db.execOrThrow("BEGIN IMMEDIATE");
    bool ok = false;
    if (db.queryInteger("SELECT count(*) FROM sqlite_master", &ok) != 0 || !ok) {
        db.exec("ROLLBACK");
        refuse(path, QStringLiteral("it changed while it was opened"));
    }
    try {
        db.execOrThrow("CREATE TABLE meta (key TEXT NOT NULL PRIMARY KEY, value TEXT NOT NULL)");
        const QByteArray version = WendlowStore::schema().version.toUtf8();
        db.execOrThrow(QByteArray("INSERT INTO meta (key, value) VALUES ('schemaVersion', '" + version + "')").constData());
        for (const StoreEntity *entity : WendlowStore::schema().entities)
            db.execOrThrow(entity->createSql);
        db.execOrThrow(QByteArray("PRAGMA application_id = " + QByteArray::number(applicationId)).constData());
        db.execOrThrow("PRAGMA user_version = 1");
        db.execOrThrow("COMMIT");
    } catch (...) {
        db.exec("ROLLBACK");
        throw;
    }
}

QString errorText(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// An existing entry of the store's name: true for an empty file, false for a store of this
// schema; anything else is refused. A link to a file that does not exist is refused too: the
// store it stood for may be on a drive that is not there now, and a new store in its place would
// name none of the recordings.
bool isEmptyFile(const QByteArray &native, const QString &path)
{
    struct stat info {};
    if (::stat(native.constData(), &info) != 0) {
        if (errno != ENOENT)
            refuse(path, errorText(errno));
        const QString why = QStringLiteral("it is a link to a file that does not exist");
        throw StoreError(QStringLiteral("The store %1 cannot be opened: it is a link to %2, which does not exist")
                             .arg(path, QFile::symLinkTarget(path)),
                         why, StoreError::Cause::placeMissing);
    }
    if (!S_ISREG(info.st_mode))
        refuse(path, QStringLiteral("it is not a file"));
    if (info.st_size == 0)
        return true;
    SqliteDatabase check(path, SqliteDatabase::Mode::ReadOnly);
    return inspect(check, path) == Shape::Empty;
}

// A new store is made only where nothing of its name exists: an empty file for the owner
// alone, whatever the umask. SQLite gives the -wal and -shm files it makes the mode of this file.
void createEmpty(const QByteArray &native, const QString &path)
{
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, OwnerOnly::fileMode);
    if (fd < 0) {
        // The folder was made just before: one that is not there is a link to a place that is not.
        if (errno == ENOENT)
            refuse(path, QStringLiteral("its folder is a link to a place that does not exist"),
                   StoreError::Cause::placeMissing);
        refuse(path, errno == EEXIST ? QStringLiteral("it changed while it was opened") : errorText(errno));
    }
    const bool exact = ::fchmod(fd, OwnerOnly::fileMode) == 0;
    const int code = errno;
    ::close(fd);
    if (!exact)
        refuse(path, errorText(code));
}

// A store made under a wide umask, and the side files SQLite made with its mode, become the
// owner's alone. The store is private however it is reached, through a link too; its side files
// lie where SQLite puts them, beside the file the path leads to, and are taken as they stand
// there (a link among them is not Wendlow's).
void tightenStoreFiles(const QString &path)
{
    OwnerOnly::tightenReached(path);
    const QString file = QFileInfo(path).canonicalFilePath();
    if (file.isEmpty())
        return;
    for (const char *suffix : {"-wal", "-shm"})
        OwnerOnly::tighten(file + QLatin1String(suffix));
}

// The store file removed under the running program (its data folder deleted): made again where
// it was, with its folder, for the owner alone, holding everything this run's connection holds,
// so that what is saved from now on is there for the next launch. Nothing is made in place of a
// file that stands there now, nor through a folder that is a link to nowhere.
bool remake(SqliteDatabase &db, const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    try {
        if (!PrivateFolder::create(QFileInfo(path).path()))
            throw StoreError(QStringLiteral("its folder cannot be made"), QStringLiteral("its folder cannot be made"));
        createEmpty(native, path);
    } catch (const StoreError &error) {
        qCWarning(logStore).noquote() << "The History file was removed, and could not be made again:" << error.reason();
        return false;
    }
    try {
        SqliteDatabase fresh(path, SqliteDatabase::Mode::ReadWrite);
        if (!db.moveInto(fresh)) {
            ::unlink(native.constData());
            qCWarning(logStore) << "The History file was removed, and what this run holds could not be written again";
            return false;
        }
    } catch (const StoreError &) {
        ::unlink(native.constData());
        return false;
    }
    db.queryText("PRAGMA journal_mode = WAL");
    db.exec("PRAGMA synchronous = FULL");
    tightenStoreFiles(path);
    qCWarning(logStore) << "The History file was removed while Wendlow ran: it is made again with what this run holds";
    return true;
}

} // namespace

ModelContainer::ModelContainer(std::shared_ptr<SqliteDatabase> database, const QString &path)
    : m_database(std::move(database))
    , m_path(path)
{
}

ModelContainer::~ModelContainer() = default;

std::unique_ptr<ModelContainer> ModelContainer::openFile(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat entry {};
    bool fresh = true;
    if (::lstat(native.constData(), &entry) == 0) {
        fresh = isEmptyFile(native, path);
        tightenStoreFiles(path);
    } else if (errno == ENOENT) {
        createEmpty(native, path);
    } else {
        refuse(path, errorText(errno));
    }

    auto db = std::make_shared<SqliteDatabase>(path, SqliteDatabase::Mode::ReadWrite);
    if (fresh) {
        if (db->queryText("PRAGMA journal_mode = WAL") != QLatin1String("wal"))
            refuse(path, QStringLiteral("write-ahead logging is not available"));
        createSchema(*db, path);
    } else {
        // Checked above through the read-only connection; journal_mode is already WAL.
        db->queryText("PRAGMA journal_mode = WAL");
    }
    db->execOrThrow("PRAGMA synchronous = FULL");
    db->setRemake([path](SqliteDatabase &database) { return remake(database, path); });
    return std::unique_ptr<ModelContainer>(new ModelContainer(std::move(db), path));
}

std::unique_ptr<ModelContainer> ModelContainer::openMemory()
{
    auto db = std::make_shared<SqliteDatabase>(QString(), SqliteDatabase::Mode::Memory);
    createSchema(*db, QStringLiteral(":memory:"));
    return std::unique_ptr<ModelContainer>(new ModelContainer(std::move(db), QString()));
}

ModelContext &ModelContainer::mainContext()
{
    if (!m_main)
        m_main = std::make_unique<ModelContext>(m_database);
    return *m_main;
}

std::unique_ptr<ModelContext> ModelContainer::makeContext() const
{
    return std::make_unique<ModelContext>(m_database);
}
