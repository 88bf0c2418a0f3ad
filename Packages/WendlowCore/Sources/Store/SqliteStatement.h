/*
 * Declares the sole owner of a sqlite3_stmt, tied to the database it was prepared on and driven by
 * bind, step, read and reset.
 */
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

struct sqlite3_stmt;
class SqliteDatabase;

// One prepared statement. Text is bound and read as UTF-8.
class SqliteStatement
{
public:
    // Error stands for a statement that never compiled as well as for every step result other than
    // a row or the end.
    enum class Step { Row, Done, Error };

    SqliteStatement(SqliteDatabase &db, const char *sql);
    ~SqliteStatement();
    // A copy would finalize the same handle a second time; declaring these also leaves the class
    // without move operations.
    SqliteStatement(const SqliteStatement &) = delete;
    SqliteStatement &operator=(const SqliteStatement &) = delete;

    bool isValid() const { return m_stmt != nullptr; }

    void bind(int index, const QString &text);
    void bind(int index, const std::optional<QString> &text);
    void bind(int index, qint64 value);
    void bind(int index, double value);
    Step step();
    void reset();

    bool isNull(int column) const;
    QString text(int column) const;
    std::optional<QString> optionalText(int column) const;
    qint64 integer(int column) const;
    double real(int column) const;

private:
    sqlite3_stmt *m_stmt = nullptr;
};
