#pragma once

#include <QString>

#include <functional>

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

    // Whether the file the connection has open is still the one its path leads to: a file
    // removed under the running program (its folder deleted) or put aside for another is not.
    // Always true for a memory-only database.
    bool isAtItsPath() const;
    // Where the connection's file is no longer at its path, `remake` is asked to make it again
    // there (moveInto()); without one, or when it fails, the connection stays as it was.
    void setRemake(std::function<bool(SqliteDatabase &)> remake) { m_remake = std::move(remake); }
    // True when the connection is on the file its path leads to, made again if need be.
    bool followPath();
    // Copies everything this database holds into `fresh`, a connection on a new empty file, and
    // goes on with that file: this connection takes its handle (with the busy timeout kept), and
    // `fresh` is left closed. False, and nothing changed, when the copy failed.
    bool moveInto(SqliteDatabase &fresh);

private:
    void noteFile();

    sqlite3 *m_db = nullptr;
    QString m_path;
    int m_busyMs = 0;
    // The open file, as the path led to it at the open.
    bool m_hasFile = false;
    quint64 m_device = 0;
    quint64 m_inode = 0;
    std::function<bool(SqliteDatabase &)> m_remake;
};
