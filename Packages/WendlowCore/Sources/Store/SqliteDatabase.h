#pragma once

#include <QString>

struct sqlite3;

// One SQLite connection through the C API. Opening failures throw StoreError; the other
// calls report failure by their result so that callers can roll back.
class SqliteDatabase
{
public:
    // ReadWrite opens an existing file only.
    enum class Mode { ReadOnly, ReadWrite, Memory };

    SqliteDatabase(const QString &path, Mode mode);
    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase &) = delete;
    SqliteDatabase &operator=(const SqliteDatabase &) = delete;

    sqlite3 *handle() const { return m_db; }
    QString path() const { return m_path; }

    // Runs statements without results; false (with errorMessage()) on failure.
    bool exec(const char *sql);
    // Runs statements and throws StoreError on failure.
    void execOrThrow(const char *sql);
    // The first column of the first row of a query, or an empty string.
    QString queryText(const char *sql, bool *ok = nullptr);
    qint64 queryInteger(const char *sql, bool *ok = nullptr);

    QString errorMessage() const;
    // The extended result code of the last call that failed.
    int errorCode() const;
    // How long a write waits for another connection's lock before it fails (5 s from the open).
    void setBusyTimeout(int ms);

private:
    sqlite3 *m_db = nullptr;
    QString m_path;
};
