#include "ReceivedFiles.h"

#include "AudioIntake.h"
#include "Clock.h"
#include "WendlowStore.h"

#include <QDir>
#include <QFileInfo>

#include <system_error>

namespace ReceivedFiles {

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
    // The data folder is private to the user, like every folder made here.
    const QString data = QFileInfo(folder()).path();
    if (!QFileInfo(data).isDir()) {
        QDir().mkpath(data);
        QFile::setPermissions(data, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    if (!QFileInfo(folder()).isDir()) {
        QDir().mkdir(folder());
        QFile::setPermissions(folder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    return QFileInfo(folder()).isDir();
}

QString newFolder()
{
    return AudioIntake::newFolder(folder());
}

void sweep(const QSet<QUrl> &keeping)
{
    prepare();
    AudioIntake::sweep(folder(), AudioIntake::sweepAge, keeping, Clock::now());
}

} // namespace ReceivedFiles
