/*
 * Keeps recordings as WAV files whose names are checked before a path is built from them. Saving
 * converts the samples to 16 bits, writes them to a hidden temporary file in the same folder,
 * syncs it and renames it to its final name. Loading, looking up and removing go through urlIn(),
 * which gives an empty path for a refused name, and each treats that path as no file. The run
 * folder is shared state behind a mutex and affects only the forms that take no data folder.
 */
#include "AudioFiles.h"

#include "Utils/OwnerOnly.h"
#include "Utils/PrivateFolder.h"
#include "Utils/UuidName.h"
#include "Utils/WavFile.h"
#include "WendlowStore.h"

#include <QDir>
#include <QFile>
#include <QMutex>

#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace AudioFiles {
namespace {

QMutex runFolderLock;
QString runFolder;

// Syncing the folder asks the system to put a rename on disk, which syncing the file alone need
// not do.
bool syncFolder(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

QString urlIn(const QString &name, const QString &recordings)
{
    // The one gate between a stored name and a path: something like "../x.wav" ends here as an
    // empty string.
    if (!isValidName(name))
        return QString();
    return QDir(recordings).filePath(name);
}

std::optional<QString> saveIn(const std::vector<float> &samples, double sampleRate, const QString &recordings,
                              WriteFailure *failure = nullptr);

} // namespace

QString folder()
{
    {
        // The inner block releases the lock before WendlowStore::folder() is called.
        const QMutexLocker locker(&runFolderLock);
        if (!runFolder.isEmpty())
            return runFolder;
    }
    return folder(WendlowStore::folder());
}

void setRunFolder(const QString &folder)
{
    const QMutexLocker locker(&runFolderLock);
    runFolder = folder;
}

QString folder(const QString &dataFolder)
{
    return QDir(dataFolder).filePath(QLatin1String(folderName));
}

bool isValidName(const QString &name)
{
    return UuidName::matches(name, {}, QStringLiteral(".wav"));
}

bool isTemporaryName(const QString &name)
{
    return UuidName::matches(name, QStringLiteral("."), QStringLiteral(".wav.partial"));
}

QString url(const QString &name)
{
    return urlIn(name, folder());
}

QString url(const QString &name, const QString &dataFolder)
{
    return urlIn(name, folder(dataFolder));
}

bool fitsInWav(uint64_t frames)
{
    // maxFrames works out at 2147483135 frames, or 4294966270 bytes of audio, which leaves room
    // for the header below the 32-bit limit.
    return frames <= maxFrames;
}

std::optional<QString> save(const std::vector<float> &samples, double sampleRate)
{
    return saveIn(samples, sampleRate, folder());
}

std::optional<QString> save(const std::vector<float> &samples, double sampleRate, WriteFailure *failure)
{
    return saveIn(samples, sampleRate, folder(), failure);
}

std::optional<QString> save(const std::vector<float> &samples, double sampleRate, const QString &dataFolder)
{
    return saveIn(samples, sampleRate, folder(dataFolder));
}

namespace {

std::optional<QString> saveIn(const std::vector<float> &samples, double sampleRate, const QString &recordings,
                              WriteFailure *failure)
{
    // Refused input returns without touching *failure; that is filled only after a file-system
    // call has failed.
    if (samples.empty() || !fitsInWav(samples.size()))
        return std::nullopt;
    // The rate is later cast to int, so it must be a whole number in that range: 16000 passes,
    // while 44100.5, 0 and NaN do not.
    if (!std::isfinite(sampleRate) || sampleRate < 1 || sampleRate > std::numeric_limits<int>::max()
        || std::floor(sampleRate) != sampleRate)
        return std::nullopt;

    std::vector<int16_t> pcm(samples.size());
    for (size_t i = 0; i < samples.size(); ++i)
        pcm[i] = WavFile::pcm16(samples[i]);

    // Two bytes per sample plus 44 for the header: 16000 samples need 32044 bytes. The figure is
    // used only to describe a failure.
    const qint64 needed = qint64(pcm.size() * sizeof(int16_t)) + 44;
    const auto failed = [failure, &recordings, needed](int error) -> std::optional<QString> {
        if (failure)
            *failure = WriteFailure::fromErrno(error, recordings, needed);
        return std::nullopt;
    };
    // A folder that stays open to others (the reason is logged) still takes the recording: the
    // file itself is the owner's alone, and audio the user may want back is not thrown away.
    if (!PrivateFolder::own(recordings) && !PrivateFolder::create(recordings))
        return failed(errno);

    const QString name = UuidName::make({}, QStringLiteral(".wav"));
    // This has the form isTemporaryName() recognises. Being in the same folder as the target keeps
    // the rename within one file system, where it is atomic.
    const QByteArray temporary = QFile::encodeName(QDir(recordings).filePath(QLatin1Char('.') + name + QStringLiteral(".partial")));
    const QByteArray target = QFile::encodeName(QDir(recordings).filePath(name));

    // O_EXCL makes the call fail if anything already has this name, a link included, rather than
    // write into it.
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, OwnerOnly::fileMode);
    if (fd < 0)
        return failed(errno);
    // libsndfile reports no cause; the folder tells it afterwards.
    errno = 0;
    bool written = WavFile::writePcm16(fd, pcm, int(sampleRate));
    // fsync and close stand to the left of && so that they run even after a failed write;
    // otherwise the descriptor would leak. The sync comes before the rename, so the final name is
    // not given to data that has yet to reach the disk.
    written = ::fsync(fd) == 0 && written;
    written = ::close(fd) == 0 && written;
    if (!written || ::rename(temporary.constData(), target.constData()) != 0) {
        // Saved first, because unlink may overwrite errno.
        const int error = errno;
        ::unlink(temporary.constData());
        return failed(error);
    }
    // The result is ignored: the complete file already has its name, so the save counts as done.
    syncFolder(recordings);
    return name;
}

} // namespace

namespace {

std::optional<std::vector<float>> loadFrom(const QString &path)
{
    if (path.isEmpty())
        return std::nullopt;
    return WavFile::readFirstChannel(path);
}

} // namespace

std::optional<std::vector<float>> load(const QString &name)
{
    return loadFrom(url(name));
}

std::optional<std::vector<float>> load(const QString &name, const QString &dataFolder)
{
    return loadFrom(url(name, dataFolder));
}

bool exists(const std::optional<QString> &name)
{
    if (!name)
        return false;
    const QString path = url(*name);
    struct stat info {};
    // lstat does not follow links, so a link with a missing target counts as existing too.
    return !path.isEmpty() && ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

void remove(const std::optional<QString> &name)
{
    if (!name)
        return;
    const QString path = url(*name);
    // unlink removes a link itself, not the file it points to.
    if (!path.isEmpty())
        ::unlink(QFile::encodeName(path).constData());
}

} // namespace AudioFiles
