#include "SqliteDatabase.h"

#include "SqliteStatement.h"
#include "StoreError.h"

#include <QFile>

#include <sqlite3.h>

SqliteDatabase::SqliteDatabase(const QString &path, Mode mode)
    : m_path(path)
{
    int flags = SQLITE_OPEN_NOMUTEX;
    QByteArray name;
    switch (mode) {
    case Mode::ReadOnly:
        flags |= SQLITE_OPEN_READONLY;
        name = QFile::encodeName(path);
        break;
    case Mode::ReadWrite:
        // The file exists already: where it does not, SQLite is not to make one of its own.
        flags |= SQLITE_OPEN_READWRITE;
        name = QFile::encodeName(path);
        break;
    case Mode::Memory:
        flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY;
        name = ":memory:";
        break;
    }
    const int rc = sqlite3_open_v2(name.constData(), &m_db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString message = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db))
                                     : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close(m_db);
        m_db = nullptr;
        throw StoreError(QStringLiteral("Cannot open the store %1: %2").arg(path, message), message);
    }
    sqlite3_extended_result_codes(m_db, 1);
    setBusyTimeout(5000);
}

SqliteDatabase::~SqliteDatabase()
{
    sqlite3_close_v2(m_db);
}

bool SqliteDatabase::exec(const char *sql)
{
    return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

void SqliteDatabase::execOrThrow(const char *sql)
{
    if (!exec(sql))
        throw StoreError(QStringLiteral("Cannot prepare the store %1: %2").arg(m_path, errorMessage()), errorMessage());
}

QString SqliteDatabase::queryText(const char *sql, bool *ok)
{
    SqliteStatement statement(*this, sql);
    const bool good = statement.isValid() && statement.step() == SqliteStatement::Step::Row;
    if (ok)
        *ok = good;
    return good ? statement.text(0) : QString();
}

qint64 SqliteDatabase::queryInteger(const char *sql, bool *ok)
{
    SqliteStatement statement(*this, sql);
    const bool good = statement.isValid() && statement.step() == SqliteStatement::Step::Row;
    if (ok)
        *ok = good;
    return good ? statement.integer(0) : 0;
}

QString SqliteDatabase::errorMessage() const
{
    return QString::fromUtf8(sqlite3_errmsg(m_db));
}

int SqliteDatabase::errorCode() const
{
    return sqlite3_extended_errcode(m_db);
}

void SqliteDatabase::setBusyTimeout(int ms)
{
    sqlite3_busy_timeout(m_db, ms);
}
