#include "ModelContainer.h"

#include "ModelContext.h"
#include "SqliteDatabase.h"
#include "SqliteStatement.h"
#include "StoreEntity.h"
#include "StoreError.h"
#include "StoreSchema.h"
#include "WendlowStore.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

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

[[noreturn]] void refuse(const QString &path, const QString &why)
{
    throw StoreError(QStringLiteral("The store %1 cannot be opened: %2").arg(path, why));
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
    struct stat info {};
    bool fresh = true;
    if (::stat(native.constData(), &info) == 0) {
        if (!S_ISREG(info.st_mode))
            refuse(path, QStringLiteral("it is not a file"));
        if (info.st_size > 0) {
            SqliteDatabase check(path, SqliteDatabase::Mode::ReadOnly);
            fresh = inspect(check, path) == Shape::Empty;
        }
    } else if (errno != ENOENT) {
        refuse(path, QString::fromLocal8Bit(std::strerror(errno)));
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
