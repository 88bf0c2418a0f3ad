#pragma once

#include <QDateTime>

// Dates are kept in the store file as milliseconds since 1970 UTC.
namespace StoredDate {

inline qint64 toStored(const QDateTime &date)
{
    return date.isValid() ? date.toMSecsSinceEpoch() : 0;
}

inline QDateTime fromStored(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

} // namespace StoredDate
