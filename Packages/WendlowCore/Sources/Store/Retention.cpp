#include "Retention.h"

#include "AudioFiles.h"
#include "Dictation.h"
#include "Log.h"
#include "ModelContext.h"
#include "WendlowStore.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace Retention {
namespace {

bool hasExpired(const Entry &entry, KeepHistory keep, const QDateTime &now, bool launching)
{
    const double age = double(entry.date.msecsTo(now)) / 1000.0;
    switch (entry.status.value()) {
    case DictationStatus::failed:
    case DictationStatus::interrupted:
        return false;
    case DictationStatus::cancelled:
        return age >= cancelledLifetime || (keep == KeepHistory::off && launching);
    case DictationStatus::typed:
        break;
    }
    const auto lifetime = keep.lifetime();
    return lifetime && age >= *lifetime;
}

// "Recordings" as the sweep may touch it: opened only when it is a folder of its own, never
// through a link, so that nothing outside it is reached; -1 otherwise (the reason logged).
class SweptFolder
{
public:
    SweptFolder()
    {
        const QByteArray native = QFile::encodeName(AudioFiles::folder());
        struct stat info {};
        if (::lstat(native.constData(), &info) != 0)
            return;
        if (!S_ISDIR(info.st_mode)) {
            qCWarning(logStore, "Recordings not swept: it is not a folder of its own");
            return;
        }
        m_fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    }
    ~SweptFolder()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    SweptFolder(const SweptFolder &) = delete;
    SweptFolder &operator=(const SweptFolder &) = delete;

    bool isOpen() const { return m_fd >= 0; }

    QStringList names() const
    {
        QStringList names;
        const int own = ::dup(m_fd); // closedir() closes it
        DIR *dir = own >= 0 ? ::fdopendir(own) : nullptr;
        if (!dir) {
            if (own >= 0)
                ::close(own);
            return names;
        }
        while (const dirent *entry = ::readdir(dir))
            names.append(QFile::decodeName(entry->d_name));
        ::closedir(dir);
        return names;
    }

    // Removes the entry when it is a regular file last changed before the time; a link, a
    // folder or anything else of the name is left alone.
    bool remove(const QString &name, std::optional<qint64> changedBefore = std::nullopt) const
    {
        const QByteArray native = QFile::encodeName(name);
        struct stat info {};
        if (!isOpen() || ::fstatat(m_fd, native.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode))
            return false;
        if (changedBefore && qint64(info.st_mtime) > *changedBefore)
            return false;
        return ::unlinkat(m_fd, native.constData(), 0) == 0;
    }

private:
    int m_fd = -1;
};

// Recordings that no record names, old enough not to belong to a save still in progress.
void removeOrphans(const SweptFolder &recordings, const QSet<QString> &named, const QDateTime &now)
{
    int removed = 0;
    for (const QString &name : recordings.names()) {
        if (named.contains(name) || !(AudioFiles::isValidName(name) || AudioFiles::isTemporaryName(name)))
            continue;
        if (recordings.remove(name, now.toSecsSinceEpoch() - orphanGraceSeconds))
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
        qCInfo(logStore) << "Swept" << gone.size() << "expired history records";
    }
    if (!filesAreNamed)
        return;
    const SweptFolder recordings;
    for (const QString &name : std::as_const(filesOfGone)) {
        if (!named.contains(name) && AudioFiles::isValidName(name))
            recordings.remove(name);
    }
    if (!context.hasChanges())
        removeOrphans(recordings, named, now);
}

} // namespace Retention
