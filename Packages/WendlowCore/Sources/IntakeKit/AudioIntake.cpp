#include "AudioIntake.h"

#include "FileDates.h"
#include "Log.h"
#include "PrivateFolder.h"
#include "WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QTextBoundaryFinder>
#include <QUuid>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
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

// A new file in the folder under the name or the next free numbered one; returns its
// descriptor and path.
std::pair<int, QString> createExclusively(const QString &folder, const QString &name)
{
    const QString safe = fileName(name);
    const NameParts parts = split(safe);
    for (int n = 1; n < INT_MAX; ++n) {
        const QString candidate = n == 1 ? safe : assembled(parts, " " + QString::number(n));
        const QString path = QDir(folder).filePath(candidate);
        const int fd = ::open(QFile::encodeName(path).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd >= 0)
            return {fd, path};
        if (errno != EEXIST)
            throwErrno(errno);
    }
    throwErrno(EEXIST);
}

void writeAll(int fd, const char *bytes, qsizetype size)
{
    if (const int error = WholeFile::writeAll(fd, bytes, size))
        throwErrno(error);
}

// Runs `fill` on a new exclusive file of `bytes` bytes; on failure the partial file is removed
// and the error passed on.
template <typename Fill>
QString createWith(const QString &folder, const QString &name, qint64 bytes, Fill fill)
{
    makeFolders(folder);
    struct statvfs volume {};
    if (::statvfs(QFile::encodeName(folder).constData(), &volume) != 0)
        throwErrno(errno);
    if (!hasRoomFor(bytes, qint64(volume.f_bavail) * qint64(volume.f_frsize)))
        throwErrno(ENOSPC);
    auto [fd, path] = createExclusively(folder, name);
    Descriptor target(fd);
    try {
        fill(target.get());
    } catch (...) {
        ::unlink(QFile::encodeName(path).constData());
        throw;
    }
    return path;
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

bool isNoSpace(const std::system_error &error)
{
    return error.code() == std::errc::no_space_on_device;
}

std::optional<Outcome> fromFileUrl(const Item &item, const QString &folder, bool copyFileURLs)
{
    if (!copyFileURLs)
        return Outcome::ofFile(item.url);
    try {
        const QString original = item.url.fileName();
        const QString copy = copyIn(item.url.toLocalFile(), folder,
                                    fileName(original, typeOfName(original)));
        return Outcome::ofFile(QUrl::fromLocalFile(copy));
    } catch (const std::system_error &error) {
        if (isNoSpace(error))
            return Outcome::ofProblem(notEnoughSpaceMessage());
        return std::nullopt;
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

Outcome outcomeFor(const Item &item, const QString &folder, bool copyFileURLs)
{
    if (item.url.isLocalFile()) {
        if (const auto outcome = fromFileUrl(item, folder, copyFileURLs))
            return *outcome;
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

QString openWendlowFirstMessage()
{
    return QStringLiteral("Open Wendlow once first, so it can receive recordings. Then share the "
                          "recording again.");
}

QString receivedFolder(const QString &dataFolder)
{
    return QDir(dataFolder).filePath(QStringLiteral("Received Files"));
}

std::optional<QString> shareProblem(const QString &receivedFolder)
{
    if (QFileInfo(receivedFolder).isDir())
        return std::nullopt;
    return openWendlowFirstMessage();
}

QString newFolder(const QString &receivedFolder)
{
    makeFolders(receivedFolder);
    const QString path = QDir(receivedFolder)
                             .filePath(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0)
        throwErrno(errno);
    return path;
}

QList<Outcome> files(const QList<Item> &items, const QString &folder, bool copyFileURLs)
{
    QList<Outcome> outcomes;
    outcomes.reserve(items.size());
    for (const Item &item : items)
        outcomes.append(outcomeFor(item, folder, copyFileURLs));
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

QString copyIn(const QString &source, const QString &folder, const QString &name)
{
    char real[PATH_MAX];
    if (!::realpath(QFile::encodeName(source).constData(), real))
        throwErrno(errno);
    Descriptor input(::open(real, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (input.get() < 0)
        throwErrno(errno);
    struct stat info {};
    if (::fstat(input.get(), &info) != 0)
        throwErrno(errno);
    if (!S_ISREG(info.st_mode))
        throwErrno(S_ISDIR(info.st_mode) ? EISDIR : EINVAL);
    const int flags = ::fcntl(input.get(), F_GETFL);
    if (flags < 0 || ::fcntl(input.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        throwErrno(errno);

    return createWith(folder, name, qint64(info.st_size), [&](int output) {
        std::vector<char> buffer(1 << 20);
        for (;;) {
            const ssize_t n = ::read(input.get(), buffer.data(), buffer.size());
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                throwErrno(errno);
            if (n == 0)
                break;
            writeAll(output, buffer.data(), n);
        }
    });
}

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
    const QDir dir(folder);
    if (!dir.exists())
        return;
    const QStringList children =
        dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    QStringList kept;
    for (const QUrl &url : keeping) {
        if (url.isLocalFile())
            kept.append(resolved(url.toLocalFile()));
    }
    const QString base = resolved(folder);
    int removed = 0;
    for (const QString &child : children) {
        const QString path = dir.filePath(child);
        const std::optional<QDateTime> date = FileDates::of(path).newest();
        if (!date || date->secsTo(now) <= olderThan)
            continue;
        const QString inside = base + QLatin1Char('/') + child;
        const bool inUse = std::any_of(kept.begin(), kept.end(), [&](const QString &file) {
            return file == inside || file.startsWith(inside + QLatin1Char('/'));
        });
        if (inUse)
            continue;
        const QFileInfo info(path);
        const bool ok = info.isDir() && !info.isSymLink() ? QDir(path).removeRecursively()
                                                          : QFile::remove(path);
        removed += ok ? 1 : 0;
    }
    if (removed > 0)
        qCInfo(logIntake, "Swept %d received item(s)", removed);
}

} // namespace AudioIntake
