#include "ReceivedFiles.h"

#include "AudioIntake.h"
#include "Store/WendlowStore.h"
#include "Utils/Clock.h"
#include "Utils/OpenFolder.h"
#include "Utils/PrivateFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ReceivedFiles {
namespace {

// The folder that a link at the path leads to, when it leads to a folder; empty otherwise.
QString linkedFolder(const QString &path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISLNK(info.st_mode))
        return {};
    const QString target = QFileInfo(path).canonicalFilePath();
    return !target.isEmpty() && QFileInfo(target).isDir() ? target : QString();
}

// The folders of a per-drop folder's name that are not Wendlow's to sweep, in a folder that is not
// its own, whatever marker they hold: another user's, or open to others, where Wendlow makes every
// one of its own private. (The sweep leaves any folder without Wendlow's marker alone.)
QSet<QUrl> othersFolders(const QString &path)
{
    QSet<QUrl> folders;
    const OpenFolder folder(path);
    for (const QString &name : folder.names()) {
        struct stat info {};
        if (!AudioIntake::isDropFolderName(name)
            || ::fstatat(folder.descriptor(), QFile::encodeName(name).constData(), &info, AT_SYMLINK_NOFOLLOW) != 0
            || !S_ISDIR(info.st_mode))
            continue;
        if (info.st_uid != ::geteuid() || (info.st_mode & 077) != 0)
            folders.insert(QUrl::fromLocalFile(QDir(path).filePath(name)));
    }
    return folders;
}

} // namespace

QString folder()
{
    return AudioIntake::receivedFolder(WendlowStore::folder());
}

QString shareFolder()
{
    return AudioIntake::receivedFolder(WendlowStore::realFolder());
}

bool prepare()
{
    return PrivateFolder::own(folder());
}

QString newFolder()
{
    return AudioIntake::newFolder(folder());
}

void sweep(const QSet<QUrl> &keeping)
{
    prepare();
    const QString received = folder();
    const QString linked = linkedFolder(received);
    if (linked.isEmpty())
        return AudioIntake::sweep(received, AudioIntake::sweepAge, keeping, Clock::now());
    // Wendlow makes its drops through the link, beside whatever else is in that folder: of it,
    // only what Wendlow made goes, and what others made stays as the queue's files stay.
    AudioIntake::sweep(linked, AudioIntake::sweepAge, keeping + othersFolders(linked), Clock::now());
}

} // namespace ReceivedFiles
