/*
 * Wraps one SQLite connection and keeps track of whether its file is still the one at its path.
 * The constructor notes the file's device and inode, and isAtItsPath() compares them with what the
 * path leads to now. When they differ, followPath() calls the remake function, which can use
 * moveInto() to copy the data into a new file and take over that connection.
 */
#include "SqliteDatabase.h"

#include "SqliteStatement.h"
#include "StoreError.h"

#include <QFile>

#include <sqlite3.h>
#include <sys/stat.h>

#include <utility>

SqliteDatabase::SqliteDatabase(const QString &path, Mode mode)
    : m_path(path)
{
    // SQLite then does no locking of its own for this connection, so two threads must not use it
    // at the same time.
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
        // SQLite usually gives a handle even when the open fails; the message is read from it
        // before it is closed.
        const QString message = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db))
                                     : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close(m_db);
        m_db = nullptr;
        throw StoreError(QStringLiteral("Cannot open the store %1: %2").arg(path, message), message);
    }
    sqlite3_extended_result_codes(m_db, 1);
    setBusyTimeout(5000);
    if (mode != Mode::Memory)
        noteFile();
}

void SqliteDatabase::noteFile()
{
    struct stat info {};
    m_hasFile = ::stat(QFile::encodeName(m_path).constData(), &info) == 0;
    m_device = quint64(info.st_dev);
    m_inode = quint64(info.st_ino);
}

bool SqliteDatabase::isAtItsPath() const
{
    if (!m_hasFile)
        return true;
    // While the connection holds its file open, no other file can take its inode number.
    struct stat info {};
    return ::stat(QFile::encodeName(m_path).constData(), &info) == 0 && quint64(info.st_dev) == m_device
           && quint64(info.st_ino) == m_inode;
}

bool SqliteDatabase::followPath()
{
    if (isAtItsPath())
        return true;
    // The remake's own word is not enough: the path is checked again afterwards.
    return m_remake && m_remake(*this) && isAtItsPath();
}

bool SqliteDatabase::moveInto(SqliteDatabase &fresh)
{
    sqlite3_backup *backup = sqlite3_backup_init(fresh.m_db, "main", m_db, "main");
    if (!backup)
        return false;
    // -1 copies all pages in a single step.
    const int stepped = sqlite3_backup_step(backup, -1);
    // Finish stands first in the condition so that it runs, and frees the backup, even when the
    // step failed.
    if (sqlite3_backup_finish(backup) != SQLITE_OK || stepped != SQLITE_DONE)
        return false;
    // With statements still open, close_v2 puts off the real close until they are finalized.
    sqlite3_close_v2(m_db);
    // Leaves `fresh` with a null handle, so its destructor does not close the connection taken
    // over here.
    m_db = std::exchange(fresh.m_db, nullptr);
    m_path = fresh.m_path;
    m_hasFile = fresh.m_hasFile;
    m_device = fresh.m_device;
    m_inode = fresh.m_inode;
    // The timeout belongs to the connection, and `fresh` came with its own 5000 ms.
    setBusyTimeout(m_busyMs);
    return true;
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
    // A query that runs but finds no row also sets `ok` to false, which tells it apart from an
    // empty text.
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
    // Remembered so that moveInto() can set it on the connection it takes over.
    m_busyMs = ms;
    sqlite3_busy_timeout(m_db, ms);
}
