#pragma once

#include <QString>

#include <optional>

// Why something of the user's could not be written to disk, as the notices tell it: only a full
// disk asks the user to free up space.
class WriteFailure
{
public:
    enum Value {
        diskFull,    // no space left, or the user's quota is used up
        locked,      // another program holds the History file
        notWritable, // a read-only disk, a failing one, or no permission
    };

    constexpr WriteFailure(Value value) : m_value(value) {}

    // From the errno of a failed file-system call. A call whose errno says nothing clear (a
    // library that writes for us and reports no cause) is read off the folder it wrote to:
    // full when it has no room for `needed` bytes, not writable when it is read-only.
    static WriteFailure fromErrno(int error, const QString &folder = {}, qint64 needed = 1);
    // From a failed SQLite call's (extended) result code.
    static WriteFailure fromSqlite(int code);
    // Exact, case-sensitive; none for any other text.
    static std::optional<WriteFailure> fromRaw(const QString &raw);

    QString rawValue() const;
    // What the log says of it (names no file).
    QString description() const;

    constexpr Value value() const { return m_value; }
    constexpr operator Value() const { return m_value; }

private:
    Value m_value;
};
