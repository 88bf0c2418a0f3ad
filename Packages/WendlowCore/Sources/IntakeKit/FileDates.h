#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// The dates of one directory entry, read without following a symbolic link.
struct FileDates
{
    std::optional<QDateTime> created;  // the birth time, where the file system keeps one
    std::optional<QDateTime> modified; // the content-modification time

    // Both absent when the entry cannot be read.
    static FileDates of(const QString &path);

    // The newer of the two that are present; none when neither is.
    std::optional<QDateTime> newest() const;
};
