#pragma once

#include "DictationStatus.h"
#include "KeepHistory.h"

#include <QDateTime>
#include <QList>
#include <QUuid>

class ModelContext;

// The sweep of expired history records and their recordings.
namespace Retention {

struct Entry
{
    QUuid id;
    QDateTime date;
    DictationStatus status;
};

inline constexpr double cancelledLifetime = 86400;
// A recording that no record names is removed once it is this old, so that a file saved just
// before its record is inserted is never taken.
inline constexpr qint64 orphanGraceSeconds = 3600;

// A record dated more than this after now was made while the clock ran ahead. (One made while
// the clock was behind cannot be told from an old one, and is taken as dated.)
inline constexpr qint64 clockAheadSeconds = 86400;
// The date a record's age counts from: its own, or `now` for one dated more than
// clockAheadSeconds after it.
QDateTime countedDate(const QDateTime &date, const QDateTime &now);

// The ids of the expired entries, in input order.
QList<QUuid> expired(const QList<Entry> &entries, KeepHistory keep, const QDateTime &now, bool launching);

// Deletes the expired records, dates the records made while the clock ran ahead as made now (so
// that their age counts from there at later launches too), and saves; only after the save succeeded are their recordings
// removed, together with recordings in "Recordings" that no record names. Only Wendlow's own
// files go, and only regular files: an entry that is a link or not a regular file is left alone.
// A "Recordings" that is a link leads to a folder that is not Wendlow's alone: there the expired
// records' recordings go by their exact names, and no file that no record names. Files are touched only
// when the context is that of the data folder's store file: a memory-only store (the fallback
// when the file cannot be opened) names none of the recordings on disk, so its sweep removes
// records and nothing else. Main thread.
void sweep(ModelContext &context, const QDateTime &now, bool launching);

// Whether the context's records are those of the data folder's store file, the one that names
// the recordings on disk.
bool namesTheRecordings(const ModelContext &context);

} // namespace Retention
