#include "Retention.h"

#include "AudioFiles.h"
#include "Dictation.h"
#include "Log.h"
#include "ModelContext.h"
#include "WendlowStore.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <sys/stat.h>
#include <unistd.h>

namespace Retention {
namespace {

bool hasExpired(const Entry &entry, KeepHistory keep, const QDateTime &now, bool launching)
{
    const double age = double(entry.date.msecsTo(now)) / 1000.0;
    switch (entry.status.value()) {
    case DictationStatus::failed:
        return false;
    case DictationStatus::cancelled:
        return age >= cancelledLifetime || (keep == KeepHistory::off && launching);
    case DictationStatus::typed:
        break;
    }
    const auto lifetime = keep.lifetime();
    return lifetime && age >= *lifetime;
}

// Recordings that no record names, old enough not to belong to a save still in progress.
void removeOrphans(const QSet<QString> &named, const QDateTime &now)
{
    const QDir recordings(AudioFiles::folder());
    const QStringList names = recordings.entryList(QDir::Files | QDir::Hidden | QDir::System);
    int removed = 0;
    for (const QString &name : names) {
        if (named.contains(name) || !(AudioFiles::isValidName(name) || AudioFiles::isTemporaryName(name)))
            continue;
        const QByteArray path = QFile::encodeName(recordings.filePath(name));
        struct stat info {};
        if (::lstat(path.constData(), &info) != 0 || !S_ISREG(info.st_mode))
            continue;
        if (qint64(info.st_mtime) > now.toSecsSinceEpoch() - orphanGraceSeconds)
            continue;
        if (::unlink(path.constData()) == 0)
            ++removed;
    }
    if (removed > 0)
        qCInfo(logStore) << "Removed" << removed << "recordings that no record names";
}

} // namespace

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
    for (Dictation *record : *records) {
        const auto name = record->audioFileName();
        if (gone.contains(record->id())) {
            if (name)
                filesOfGone.append(*name);
            context.remove(record);
        } else if (name) {
            named.insert(*name);
        }
    }
    const bool filesAreNamed = namesTheRecordings(context);
    if (!gone.isEmpty()) {
        if (!context.save())
            return; // the records stay pending; their recordings stay until a save succeeds
        for (const QString &name : std::as_const(filesOfGone)) {
            if (filesAreNamed && !named.contains(name))
                AudioFiles::remove(name);
        }
        qCInfo(logStore) << "Swept" << gone.size() << "expired history records";
    }
    if (filesAreNamed && !context.hasChanges())
        removeOrphans(named, now);
}

} // namespace Retention
