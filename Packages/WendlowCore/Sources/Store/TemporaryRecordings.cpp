#include "TemporaryRecordings.h"

#include "AudioFiles.h"
#include "Utils/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString runFolderPrefix = QStringLiteral("wendlow-recordings-");
// How many new folders a run makes when launches sweeping at the same moment take them away.
constexpr int holdAttempts = 3;

// $XDG_RUNTIME_DIR when it is set to a folder; empty otherwise.
QString runtimeFolder()
{
    const QString runtime = QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR"));
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && QFileInfo(runtime).isDir())
        return QDir::cleanPath(runtime);
    return {};
}

// Where a new run folder goes.
QString folderTemplate()
{
    const QString runtime = runtimeFolder();
    return (runtime.isEmpty() ? QDir::tempPath() : runtime) + u'/' + runFolderPrefix + QStringLiteral("XXXXXX");
}

// Empties and removes an earlier run's folder: one of this user's that no running copy holds.
bool removeRun(const OpenFolder &place, const QString &name)
{
    const OpenFolder run(place, name);
    struct stat info {};
    if (!run.isOpen() || ::fstat(run.descriptor(), &info) != 0 || info.st_uid != ::geteuid())
        return false;
    // A running copy holds it; where the file system has no locks, nothing tells it is not.
    if (run.lock() != 0)
        return false;
    for (const QString &file : run.names())
        run.removeFile(file);
    return place.removeFolder(name, run);
}

} // namespace

TemporaryRecordings::TemporaryRecordings()
    : m_folder(folderTemplate())
{
    for (int attempt = 1; m_folder.isValid() && !hold() && attempt < holdAttempts; ++attempt)
        m_folder = QTemporaryDir(folderTemplate());
    if (!m_folder.isValid()) {
        qCWarning(logStore).noquote() << "No folder for this run's recordings:" << m_folder.errorString();
        return;
    }
    if (!m_held) {
        qCWarning(logStore, "No folder for this run's recordings: each one made was taken away at once");
        return;
    }
    AudioFiles::setRunFolder(m_folder.path());
    qCInfo(logStore, "Recordings are kept only until Wendlow quits");
    qCDebug(logStore).noquote() << "This run's recordings are kept in" << m_folder.path();
}

TemporaryRecordings::~TemporaryRecordings()
{
    if (m_held)
        AudioFiles::setRunFolder(QString());
}

bool TemporaryRecordings::hold()
{
    OpenFolder folder(m_folder.path());
    const int locked = folder.lock();
    struct stat held {};
    struct stat named {};
    // Taken by a launch that sweeps it as an earlier run's, or swept away before the lock was
    // taken: then the path names no folder, or another one, which is left to whoever has it.
    if (!folder.isOpen() || locked == EWOULDBLOCK || ::fstat(folder.descriptor(), &held) != 0
        || ::lstat(QFile::encodeName(m_folder.path()).constData(), &named) != 0 || held.st_dev != named.st_dev
        || held.st_ino != named.st_ino) {
        m_folder.setAutoRemove(false);
        return false;
    }
    m_hold = std::move(folder);
    m_held = true;
    return true;
}

void TemporaryRecordings::removeAbandoned()
{
    QStringList places{QDir::cleanPath(QDir::tempPath())};
    const QString runtime = runtimeFolder();
    if (!runtime.isEmpty() && !places.contains(runtime))
        places.prepend(runtime);
    int removed = 0;
    for (const QString &path : std::as_const(places)) {
        const OpenFolder place(path, OpenFolder::Link::followed);
        for (const QString &name : place.names()) {
            if (!isRunFolderName(name) || !removeRun(place, name))
                continue;
            ++removed;
            qCDebug(logStore).noquote() << "Removed the recordings folder an earlier run left:" << QDir(path).filePath(name);
        }
    }
    if (removed > 0)
        qCInfo(logStore, "Removed %d recordings folder(s) that earlier runs left", removed);
}

bool TemporaryRecordings::isRunFolderName(const QString &name)
{
    static const QRegularExpression form(QRegularExpression::anchoredPattern(runFolderPrefix + QStringLiteral("[A-Za-z0-9]{6}")));
    return form.match(name).hasMatch();
}
