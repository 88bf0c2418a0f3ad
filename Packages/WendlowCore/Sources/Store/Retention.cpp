/*
 * Decides which history records have expired, removes them, and then removes the recordings they
 * named. sweep() fetches the records, asks expired() for the ids to drop, and sorts file names
 * into those of dropped records and those still named. Files are touched only after the record
 * changes are saved, so a failed save costs no audio. Orphaned files are looked for last, and only
 * in a folder of its own.
 */
#include "Retention.h"

#include "AudioFiles.h"
#include "Dictation.h"
#include "ModelContext.h"
#include "Utils/Log.h"
#include "Utils/OpenFolder.h"
#include "WendlowStore.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <sys/stat.h>

namespace Retention {
namespace {

bool hasExpired(const Entry &entry, KeepHistory keep, const QDateTime &now, bool launching)
{
    // In seconds. A date up to a day ahead of `now` is taken as it is and gives a negative age:
    // two hours ahead is -7200.
    const double age = double(countedDate(entry.date, now).msecsTo(now)) / 1000.0;
    switch (entry.status.value()) {
    case DictationStatus::failed:
    case DictationStatus::interrupted:
        return false;
    case DictationStatus::cancelled:
        // A cancelled record lasts a day whatever the setting, except that with history off the
        // sweep at launch drops it at once.
        return age >= cancelledLifetime || (keep == KeepHistory::off && launching);
    case DictationStatus::typed:
        break;
    }
    const auto lifetime = keep.lifetime();
    // Without a lifetime the record never expires; an age equal to the lifetime already counts as
    // expired.
    return lifetime && age >= *lifetime;
}

// "Recordings" as the sweep may touch it. A folder of its own is held as it is. A link is followed
// to the folder it points at, since Wendlow writes its recordings through it; there the sweep
// removes only the recordings of expired records, by name, never a file that no record names.
struct SweptFolder
{
    OpenFolder folder;
    bool ownFolder = false;

    static SweptFolder open()
    {
        const QString path = AudioFiles::folder();
        struct stat info {};
        // With no folder to look at, ownFolder stays false, which also rules out the search for
        // orphans.
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
            return {};
        if (S_ISDIR(info.st_mode))
            return {OpenFolder(path), true};
        qCWarning(logStore, "Recordings not swept: it is not a folder of its own");
        if (!S_ISLNK(info.st_mode))
            return {};
        return {OpenFolder(path, OpenFolder::Link::followed), false};
    }
};

// Recordings that no record names, old enough not to belong to a save still in progress.
void removeOrphans(const OpenFolder &recordings, const QSet<QString> &named, const QDateTime &now)
{
    int removed = 0;
    for (const QString &name : recordings.names()) {
        // Files with names of any other form are left alone, even when no record names them.
        if (named.contains(name) || !(AudioFiles::isValidName(name) || AudioFiles::isTemporaryName(name)))
            continue;
        if (recordings.removeFile(name, now.toSecsSinceEpoch() - orphanGraceSeconds))
            ++removed;
    }
    if (removed > 0)
        qCInfo(logStore) << "Removed" << removed << "recordings that no record names";
}

} // namespace

QDateTime countedDate(const QDateTime &date, const QDateTime &now)
{
    // Exactly 86400 seconds ahead still counts as dated; 86401 counts as `now`.
    return now.secsTo(date) > clockAheadSeconds ? now : date;
}

QList<QUuid> expired(const QList<Entry> &entries, KeepHistory keep, const QDateTime &now, bool launching)
{
    QList<QUuid> ids;
    for (const Entry &entry : entries) {
        if (hasExpired(entry, keep, now, launching))
            ids.append(entry.id);
    }
    return ids;
}

bool namesTheRecordings(const ModelContext &context)
{
    const QString store = context.storePath();
    return !store.isEmpty() && store == QDir(WendlowStore::folder()).filePath(QLatin1String(WendlowStore::storeFileName));
}

void sweep(ModelContext &context, const QDateTime &now, bool launching)
{
    const auto records = context.fetch<Dictation>();
    // Going on without the records would leave `named` empty, and every recording would look like
    // an orphan.
    if (!records)
        return;
    QList<Entry> entries;
    entries.reserve(records->size());
    for (const Dictation *record : *records)
        entries.append({record->id(), record->date(), record->status()});
    const KeepHistory keep = KeepHistory::current();
    const QList<QUuid> expiredIds = expired(entries, keep, now, launching);
    const QSet<QUuid> gone(expiredIds.cbegin(), expiredIds.cend());

    QList<QString> filesOfGone;
    QSet<QString> named;
    int redated = 0;
    for (Dictation *record : *records) {
        const auto name = record->audioFileName();
        if (gone.contains(record->id())) {
            if (name)
                filesOfGone.append(*name);
            context.remove(record);
            continue;
        }
        if (name)
            named.insert(*name);
        // True only for dates more than a day ahead, since countedDate() returns others unchanged.
        if (countedDate(record->date(), now) != record->date()) {
            record->setDate(now);
            ++redated;
        }
    }
    const bool filesAreNamed = namesTheRecordings(context);
    if (!gone.isEmpty() || redated > 0) {
        if (!context.save())
            return; // the records stay pending; their recordings stay until a save succeeds
        if (redated > 0)
            qCInfo(logStore) << "Dated" << redated << "history records made while the clock was ahead as made now";
        if (!gone.isEmpty())
            qCInfo(logStore) << "Swept" << gone.size() << "expired history records";
    }
    if (!filesAreNamed)
        return;
    const SweptFolder recordings = SweptFolder::open();
    for (const QString &name : std::as_const(filesOfGone)) {
        // A file that a remaining record also names is kept.
        if (!named.contains(name) && AudioFiles::isValidName(name))
            recordings.folder.removeFile(name);
    }
    // `named` decides what goes here, so it is used only while the context has nothing unsaved.
    if (recordings.ownFolder && !context.hasChanges())
        removeOrphans(recordings.folder, named, now);
}

} // namespace Retention
