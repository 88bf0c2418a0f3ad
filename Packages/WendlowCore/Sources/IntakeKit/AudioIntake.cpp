#include "AudioIntake.h"

#include "FileDates.h"
#include "Utils/FileAudioError.h"
#include "Utils/Log.h"
#include "Utils/NativePath.h"
#include "Utils/OwnerOnly.h"
#include "Utils/PrivateFolder.h"
#include "Utils/UuidName.h"
#include "Utils/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QTextBoundaryFinder>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <system_error>
#include <unistd.h>

namespace AudioIntake {

namespace {

constexpr int maxNameBytes = 255;

// The extensions the file queue accepts; some of them (caf, qta) are unknown to the MIME
// database, and all of them count as audio or video here.
const QStringList &queueExtensions()
{
    static const QStringList extensions{"m4a", "mp3", "wav", "aac", "flac", "aif", "aiff",
                                        "caf", "qta", "mp4", "mov", "m4v"};
    return extensions;
}

[[noreturn]] void throwErrno(int error)
{
    throw std::system_error(error, std::generic_category());
}

// A copy that failed at its source: the file to copy is not there, cannot be read, or is no file.
struct SourceError : std::system_error
{
    using std::system_error::system_error;
};

[[noreturn]] void throwSourceErrno(int error)
{
    throw SourceError(error, std::generic_category());
}

class Descriptor
{
public:
    explicit Descriptor(int fd = -1) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

struct NameParts
{
    QString base;
    QString extension; // without the dot
};

NameParts split(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0 || dot == name.size() - 1)
        return {name, {}};
    return {name.left(dot), name.mid(dot + 1)};
}

// The longest start of the text, cut between characters, that takes at most `bytes` in UTF-8.
QString truncated(const QString &text, int bytes)
{
    if (text.toUtf8().size() <= bytes)
        return text;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    qsizetype kept = 0;
    while (graphemes.toNextBoundary() > 0) {
        const qsizetype end = graphemes.position();
        if (text.left(end).toUtf8().size() > bytes)
            break;
        kept = end;
    }
    return text.left(kept);
}

// base + suffix + "." + extension in at most 255 bytes, shortening the base first.
QString assembled(const NameParts &parts, const QString &suffix = {})
{
    const QString tail = suffix + (parts.extension.isEmpty() ? QString() : "." + parts.extension);
    const int room = maxNameBytes - int(tail.toUtf8().size());
    if (room < 1)
        return truncated(parts.base + tail, maxNameBytes);
    return truncated(parts.base, room) + tail;
}

QMimeDatabase &mimeDatabase()
{
    static QMimeDatabase database;
    return database;
}

bool isAudiovisual(const QMimeType &type)
{
    if (!type.isValid())
        return false;
    QStringList names = type.allAncestors();
    names.prepend(type.name());
    return std::any_of(names.begin(), names.end(), [](const QString &name) {
        return name.startsWith(QLatin1String("audio/")) || name.startsWith(QLatin1String("video/"));
    });
}

bool isAudiovisualExtension(const QString &extension)
{
    if (queueExtensions().contains(extension.toLower()))
        return true;
    const QMimeType type =
        mimeDatabase().mimeTypeForFile("x." + extension, QMimeDatabase::MatchExtension);
    return !type.isDefault() && isAudiovisual(type);
}

// The extension that names files of the type, preferring one the file queue accepts.
QString extensionFor(const QString &typeName)
{
    const QMimeType type = mimeDatabase().mimeTypeForName(typeName);
    if (!type.isValid())
        return {};
    for (const QString &suffix : type.suffixes()) {
        if (queueExtensions().contains(suffix))
            return suffix;
    }
    return type.preferredSuffix();
}

// True when the name already ends in one of the type's own extensions ("notes.txt" for
// text/plain, "backup.tar.gz" for a compressed tar).
bool endsInExtensionOf(const QString &name, const QString &typeName)
{
    const QMimeType type = mimeDatabase().mimeTypeForName(typeName);
    if (!type.isValid())
        return false;
    const QStringList suffixes = type.suffixes();
    return std::any_of(suffixes.begin(), suffixes.end(), [&](const QString &suffix) {
        return name.size() > suffix.size() + 1
               && name.endsWith(QLatin1Char('.') + suffix, Qt::CaseInsensitive);
    });
}

// The MIME type named by the file name's extension; empty without an extension or for one the
// database does not know.
QString typeOfName(const QString &name)
{
    if (split(name).extension.isEmpty())
        return {};
    const QMimeType type = mimeDatabase().mimeTypeForFile(name, QMimeDatabase::MatchExtension);
    return type.isDefault() ? QString() : type.name();
}

bool isControl(QChar c)
{
    return c.category() == QChar::Other_Control || c == QChar::LineSeparator
           || c == QChar::ParagraphSeparator;
}

void makeFolders(const QString &path)
{
    QString error;
    if (!PrivateFolder::create(path, &error))
        throw std::system_error(std::make_error_code(std::errc::io_error), error.toStdString());
}

void writeAll(int fd, const char *bytes, qsizetype size)
{
    if (const int error = WholeFile::writeAll(fd, bytes, size))
        throwErrno(error);
}

// Holds a folder against the sweep while a file is written into it: a shared lock on the folder
// itself, which the sweep's exclusive one cannot take meanwhile. Where the file system has no
// such locks the writing goes on without.
class FolderHold
{
public:
    explicit FolderHold(const QString &folder)
        : m_fd(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        if (m_fd.get() < 0)
            throwErrno(errno);
        while (::flock(m_fd.get(), LOCK_SH) != 0 && errno == EINTR) {
        }
    }
    int fd() const { return m_fd.get(); }

private:
    Descriptor m_fd;
};

// Gives the finished partial file the name, or the next free numbered one, never replacing a
// file; returns its path.
QString place(const QString &partial, const QString &folder, const QString &name)
{
    const QString safe = fileName(name);
    const NameParts parts = split(safe);
    const QByteArray from = QFile::encodeName(partial);
    for (int n = 1; n < INT_MAX; ++n) {
        const QString candidate = n == 1 ? safe : assembled(parts, " " + QString::number(n));
        const QString path = QDir(folder).filePath(candidate);
        const int error = WholeFile::placeWithoutReplacing(from, QFile::encodeName(path));
        if (error == 0)
            return path;
        if (error != EEXIST)
            throwErrno(error);
    }
    throwErrno(EEXIST);
}

// Runs `fill` on a new partial file for `bytes` bytes, then gives it its name; on failure the
// partial file is removed and the error passed on.
template <typename Fill>
QString createWith(const QString &folder, const QString &name, qint64 bytes, Fill fill)
{
    makeFolders(folder);
    const FolderHold hold(folder);
    struct statvfs volume {};
    if (::fstatvfs(hold.fd(), &volume) != 0)
        throwErrno(errno);
    if (!hasRoomFor(bytes, qint64(volume.f_bavail) * qint64(volume.f_frsize)))
        throwErrno(ENOSPC);
    const QString partial =
        QDir(folder).filePath(UuidName::make(QStringLiteral("."), QStringLiteral(".partial")));
    const QByteArray partialPath = QFile::encodeName(partial);
    Descriptor target(::open(partialPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, OwnerOnly::fileMode));
    if (target.get() < 0)
        throwErrno(errno);
    try {
        fill(target.get());
        return place(partial, folder, name);
    } catch (...) {
        ::unlink(partialPath.constData());
        throw;
    }
}

std::function<void()> &copyWatch()
{
    static std::function<void()> watch;
    return watch;
}

// The names in an open folder, without "." and "..".
QList<QByteArray> entryNames(int folder)
{
    QList<QByteArray> names;
    const int own = ::dup(folder); // closedir() closes it
    DIR *dir = own >= 0 ? ::fdopendir(own) : nullptr;
    if (!dir) {
        if (own >= 0)
            ::close(own);
        return names;
    }
    ::rewinddir(dir);
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.append(name);
    }
    ::closedir(dir);
    return names;
}

bool removeEntry(int folder, const QByteArray &name);

bool removeContents(int folder)
{
    bool removed = true;
    for (const QByteArray &name : entryNames(folder))
        removed = removeEntry(folder, name) && removed;
    return removed;
}

// Removes the entry of the open folder: a folder with everything in it, anything else (a link
// too) as it stands. A folder is opened without following a link, so nothing outside is reached.
bool removeEntry(int folder, const QByteArray &name)
{
    struct stat info {};
    if (::fstatat(folder, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    if (!S_ISDIR(info.st_mode))
        return ::unlinkat(folder, name.constData(), 0) == 0 || errno == ENOENT;
    const Descriptor inner(::openat(folder, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (inner.get() < 0)
        return false;
    const bool emptied = removeContents(inner.get());
    return (::unlinkat(folder, name.constData(), AT_REMOVEDIR) == 0 || errno == ENOENT) && emptied;
}

// Whether the open folder holds a partial file; asked only of folders nobody writes into.
bool holdsPartial(int folder)
{
    const QList<QByteArray> names = entryNames(folder);
    return std::any_of(names.begin(), names.end(), [&](const QByteArray &name) {
        struct stat info {};
        return isPartialName(QFile::decodeName(name))
               && ::fstatat(folder, name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode);
    });
}

// The marker a per-drop folder gets when Wendlow makes it: a file of its own that names the
// folder. A folder of a drop's name without it is nobody's drop of Wendlow's, and is never swept.
QByteArray markerText(const QString &folderName)
{
    return QByteArrayLiteral("Wendlow drop ") + folderName.toLatin1() + '\n';
}

// Writes the marker into the new folder; the errno of a failure, else 0.
int mark(int folder, const QString &folderName)
{
    const QByteArray marker = QFile::encodeName(dropMarkerName);
    const Descriptor file(::openat(folder, marker.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                   OwnerOnly::fileMode));
    if (file.get() < 0)
        return errno;
    const QByteArray text = markerText(folderName);
    if (const int error = WholeFile::writeAll(file.get(), text.constData(), text.size()))
        return error;
    return 0;
}

// Whether the open folder of that name holds the marker Wendlow wrote when it made it.
bool isMarked(int folder, const QString &folderName)
{
    const Descriptor file(::openat(folder, QFile::encodeName(dropMarkerName).constData(),
                                   O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat info {};
    const QByteArray expected = markerText(folderName);
    if (file.get() < 0 || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size != expected.size())
        return false;
    QByteArray found(expected.size(), '\0');
    return ::pread(file.get(), found.data(), found.size(), 0) == found.size() && found == expected;
}

// 0 when the sweep now holds the folder, EWOULDBLOCK while a file is written into it, or the
// errno of a file system without such locks.
int holdExclusively(int folder)
{
    while (::flock(folder, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EINTR)
            return errno == EAGAIN ? EWOULDBLOCK : errno;
    }
    return 0;
}

// The path with its links resolved, as far as it exists.
QString resolved(const QString &path)
{
    const QString clean = QDir::cleanPath(QDir(path).absolutePath());
    const QString canonical = QFileInfo(clean).canonicalFilePath();
    if (!canonical.isEmpty())
        return canonical;
    const QFileInfo info(clean);
    const QString parent = QFileInfo(info.path()).canonicalFilePath();
    return parent.isEmpty() ? clean : parent + QLatin1Char('/') + info.fileName();
}

// The path itself when there is an entry of that name (a link to nothing counts), else the
// nearest of its parent folders that has one.
QString nearestEntry(const QString &path)
{
    QString at = QDir::cleanPath(path);
    for (;;) {
        const QFileInfo info(at);
        const QString parent = info.path();
        if (info.exists() || info.isSymLink() || parent == at)
            return at;
        at = parent;
    }
}

bool isNoSpace(const std::system_error &error)
{
    return error.code() == std::errc::no_space_on_device;
}

// Nothing is at the path, not even at the end of a link.
bool isNothingAt(const QByteArray &path)
{
    struct stat info {};
    return ::stat(path.constData(), &info) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

QString copyFrom(const QByteArray &source, const QString &folder, const QString &name, const std::atomic_bool *stop);

std::optional<Outcome> fromFileUrl(const Item &item, const QString &folder, bool copyFileURLs,
                                   const std::atomic_bool *stop)
{
    if (!copyFileURLs)
        return Outcome::ofFile(item.url);
    const QByteArray path = NativePath::of(item.url);
    try {
        const QString original = item.url.fileName();
        const QString copy = copyFrom(path, folder, fileName(original, typeOfName(original)), stop);
        return Outcome::ofFile(QUrl::fromLocalFile(copy));
    } catch (const SourceError &error) {
        if (error.code() == std::errc::is_a_directory)
            return Outcome::ofProblem(folderMessage(path));
        if (error.code() == std::errc::permission_denied || error.code() == std::errc::operation_not_permitted)
            return Outcome::ofProblem(cannotReadMessage(path));
        return std::nullopt;
    } catch (const std::system_error &error) {
        if (isNoSpace(error))
            return Outcome::ofProblem(notEnoughSpaceMessage());
        return std::nullopt;
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

Outcome outcomeFor(const Item &item, const QString &folder, bool copyFileURLs, const std::atomic_bool *stop)
{
    if (item.url.isLocalFile()) {
        if (const auto outcome = fromFileUrl(item, folder, copyFileURLs, stop))
            return *outcome;
        // A named file that is not there is said as the Files page says it.
        const QByteArray path = NativePath::of(item.url);
        if (item.data.isEmpty() && isNothingAt(path)) {
            const FileAudioError error = FileAudioError::nothingAt(path);
            return Outcome::ofProblem(error == FileAudioError::missing ? notFoundMessage(path) : error.message());
        }
        if (audioType(item.types).isEmpty())
            return Outcome::ofProblem(couldNotGetMessage());
    }
    const QString type = audioType(item.types);
    if (type.isEmpty())
        return Outcome::ofProblem(notAudioMessage());
    if (item.data.isEmpty())
        return Outcome::ofProblem(couldNotGetMessage());
    // Without a name of its own the data is named after the file its item named, if any.
    const QString base = item.suggestedName.trimmed().isEmpty() ? split(item.url.fileName()).base
                                                                : item.suggestedName;
    return written(item.data, folder, fileName(base, type));
}

} // namespace

Outcome written(const QByteArray &data, const QString &folder, const QString &name)
{
    try {
        return Outcome::ofFile(QUrl::fromLocalFile(writeIn(data, folder, name)));
    } catch (const std::system_error &error) {
        return Outcome::ofProblem(isNoSpace(error) ? notEnoughSpaceMessage() : couldNotGetMessage());
    } catch (const std::exception &) {
        return Outcome::ofProblem(couldNotGetMessage());
    }
}

QString notEnoughSpaceMessage()
{
    return QStringLiteral("There isn’t enough free space on this computer for that recording. Free "
                          "up some space, then try again.");
}

bool hasRoomFor(qint64 bytes, qint64 available)
{
    return bytes >= 0 && available - spareBytes >= bytes;
}

QString notAudioMessage()
{
    return QStringLiteral("Wendlow can only turn audio and video into text, and what you dropped "
                          "isn’t either. Drop a recording or an audio file.");
}

QString couldNotGetMessage()
{
    return QStringLiteral("Wendlow couldn’t get that recording from the other app. Try again, or "
                          "export it as a file and drop the file here.");
}

QString shownName(const QByteArray &path)
{
    const QString name = QFile::decodeName(path.mid(path.lastIndexOf('/') + 1));
    if (name.size() <= shownNameLength)
        return name;
    // Cut in the middle, between characters, so that the start and the extension stay.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, name);
    const qsizetype half = (shownNameLength - 1) / 2;
    graphemes.setPosition(half);
    if (!graphemes.isAtBoundary())
        graphemes.toPreviousBoundary();
    const qsizetype head = graphemes.position();
    graphemes.setPosition(name.size() - (shownNameLength - 1 - half));
    if (!graphemes.isAtBoundary())
        graphemes.toNextBoundary();
    return name.left(head) + QChar(0x2026) + name.mid(graphemes.position());
}

QString notFoundMessage(const QByteArray &path)
{
    return QStringLiteral("Wendlow can’t find “") + shownName(path)
        + QStringLiteral("”. It may have been moved, renamed, or deleted.");
}

QString cannotReadMessage(const QByteArray &path)
{
    return QStringLiteral("Wendlow can’t read “") + shownName(path)
        + QStringLiteral("”: you don’t have permission to open it.");
}

QString folderMessage(const QByteArray &path)
{
    return QStringLiteral("“") + shownName(path)
        + QStringLiteral("” is a folder, not a recording. Share the recordings in it instead.");
}

QString openWendlowFirstMessage()
{
    return QStringLiteral("Open Wendlow once first, so it can receive recordings. Then share the "
                          "recording again.");
}

QString folderTakenMessage(const QString &path)
{
    return QStringLiteral("A file is in the way of Wendlow’s folder ") + path
        + QStringLiteral(". Move it, then share again.");
}

QString receivedFolder(const QString &dataFolder)
{
    return QDir(dataFolder).filePath(QStringLiteral("Received Files"));
}

std::optional<QString> shareProblem(const QString &receivedFolder)
{
    const QString entry = nearestEntry(receivedFolder);
    if (!QFileInfo(entry).isDir())
        return folderTakenMessage(entry);
    if (entry == QDir::cleanPath(receivedFolder))
        return std::nullopt;
    return openWendlowFirstMessage();
}

QString newFolder(const QString &receivedFolder)
{
    makeFolders(receivedFolder);
    const QString name = UuidName::make();
    const QString path = QDir(receivedFolder).filePath(name);
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), OwnerOnly::folderMode) != 0)
        throwErrno(errno);
    const Descriptor folder(::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    const int error = folder.get() < 0 ? errno : mark(folder.get(), name);
    if (error != 0) {
        // Unmarked, it would be nobody's: the sweep would never take it.
        removeFolder(path);
        throwErrno(error);
    }
    return path;
}

bool isDropFolderName(const QString &name)
{
    return UuidName::matches(name);
}

bool isPartialName(const QString &name)
{
    return UuidName::matches(name, QStringLiteral("."), QStringLiteral(".partial"));
}

bool removeFolder(const QString &folder)
{
    const QFileInfo info(QDir::cleanPath(QDir(folder).absolutePath()));
    const Descriptor parent(::open(QFile::encodeName(info.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return parent.get() >= 0 && removeEntry(parent.get(), QFile::encodeName(info.fileName()));
}

QList<Outcome> files(const QList<Item> &items, const QString &folder, bool copyFileURLs,
                     const std::atomic_bool *stop)
{
    QList<Outcome> outcomes;
    outcomes.reserve(items.size());
    for (const Item &item : items) {
        if (stop && stop->load())
            break;
        outcomes.append(outcomeFor(item, folder, copyFileURLs, stop));
    }
    return outcomes;
}

Item itemFor(const QUrl &url)
{
    Item item;
    item.url = url;
    const QString type = typeOfName(url.fileName());
    if (!type.isEmpty())
        item.types.append(type);
    return item;
}

void setCopyWatchForTesting(std::function<void()> watch)
{
    copyWatch() = std::move(watch);
}

QString copyIn(const QString &source, const QString &folder, const QString &name, const std::atomic_bool *stop)
{
    return copyFrom(QFile::encodeName(source), folder, name, stop);
}

namespace {

// copyIn from the bytes of the source's path.
QString copyFrom(const QByteArray &source, const QString &folder, const QString &name, const std::atomic_bool *stop)
{
    char real[PATH_MAX];
    if (!::realpath(source.constData(), real))
        throwSourceErrno(errno);
    Descriptor input(::open(real, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (input.get() < 0)
        throwSourceErrno(errno);
    struct stat info {};
    if (::fstat(input.get(), &info) != 0)
        throwSourceErrno(errno);
    if (!S_ISREG(info.st_mode))
        throwSourceErrno(S_ISDIR(info.st_mode) ? EISDIR : EINVAL);
    const int flags = ::fcntl(input.get(), F_GETFL);
    if (flags < 0 || ::fcntl(input.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        throwErrno(errno);

    return createWith(folder, name, qint64(info.st_size), [&](int output) {
        std::vector<char> buffer(1 << 20);
        for (;;) {
            if (stop && stop->load())
                throwErrno(ECANCELED);
            const ssize_t n = ::read(input.get(), buffer.data(), buffer.size());
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                throwErrno(errno);
            if (n == 0)
                break;
            writeAll(output, buffer.data(), n);
            if (copyWatch())
                copyWatch()();
        }
    });
}

} // namespace

QString writeIn(const QByteArray &data, const QString &folder, const QString &name)
{
    return createWith(folder, name, data.size(),
                      [&](int output) { writeAll(output, data.constData(), data.size()); });
}

QString fileName(const QString &suggested, const QString &type)
{
    QString name = suggested.trimmed();
    for (QChar &c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char(':') || isControl(c))
            c = QLatin1Char('-');
    }
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')))
        name.prepend(QStringLiteral("Recording"));

    NameParts parts = split(name);
    if (!parts.extension.isEmpty() && isAudiovisualExtension(parts.extension))
        return assembled(parts);
    if (!type.isEmpty() && endsInExtensionOf(name, type))
        return assembled(parts);
    const QString extension = type.isEmpty() ? QString() : extensionFor(type);
    if (!extension.isEmpty())
        return assembled({name, extension});
    return assembled(parts);
}

QString audioType(const QStringList &types)
{
    for (const QString &name : types) {
        if (isAudiovisual(mimeDatabase().mimeTypeForName(name)))
            return name;
    }
    return {};
}

void sweep(const QString &folder, qint64 olderThan, const QSet<QUrl> &keeping, const QDateTime &now)
{
    const QByteArray native = QFile::encodeName(folder);
    struct stat info {};
    if (::lstat(native.constData(), &info) != 0)
        return;
    if (!S_ISDIR(info.st_mode)) {
        qCWarning(logIntake, "Received files not swept: it is not a folder of its own");
        return;
    }
    const Descriptor root(::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (root.get() < 0)
        return;
    QStringList kept;
    for (const QUrl &url : keeping) {
        if (url.isLocalFile())
            kept.append(resolved(url.toLocalFile()));
    }
    const QString base = resolved(folder);
    int removed = 0;
    int unmarked = 0;
    for (const QByteArray &name : entryNames(root.get())) {
        const QString child = QFile::decodeName(name);
        if (!isDropFolderName(child))
            continue;
        // A link, or anything but a folder, does not open here.
        const Descriptor drop(::openat(root.get(), name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (drop.get() < 0)
            continue;
        if (!isMarked(drop.get(), child)) {
            ++unmarked;
            continue;
        }
        const int held = holdExclusively(drop.get());
        if (held == EWOULDBLOCK)
            continue; // a file is being written into it
        const QString inside = base + QLatin1Char('/') + child;
        const bool inUse = std::any_of(kept.begin(), kept.end(), [&](const QString &file) {
            return file == inside || file.startsWith(inside + QLatin1Char('/'));
        });
        if (inUse)
            continue;
        const std::optional<QDateTime> date = FileDates::of(QDir(folder).filePath(child)).newest();
        const bool expired = date && date->secsTo(now) > olderThan;
        const bool abandoned = held == 0 && holdsPartial(drop.get());
        if (!expired && !abandoned)
            continue;
        if (removeContents(drop.get()) && ::unlinkat(root.get(), name.constData(), AT_REMOVEDIR) == 0)
            ++removed;
    }
    if (removed > 0)
        qCInfo(logIntake, "Swept %d received item(s)", removed);
    if (unmarked > 0)
        qCDebug(logIntake, "Left %d folder(s) of a drop's name that Wendlow did not mark as its own", unmarked);
}

} // namespace AudioIntake
