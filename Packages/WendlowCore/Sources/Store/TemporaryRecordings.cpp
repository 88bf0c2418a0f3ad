#include "TemporaryRecordings.h"

#include "AudioFiles.h"
#include "Log.h"

#include <QDir>
#include <QFileInfo>

TemporaryRecordings::TemporaryRecordings()
    : m_folder(parentFolder() + QStringLiteral("/wendlow-recordings-XXXXXX"))
{
    if (!m_folder.isValid()) {
        qCWarning(logStore).noquote() << "No folder for this run's recordings:" << m_folder.errorString();
        return;
    }
    AudioFiles::setRunFolder(m_folder.path());
    qCInfo(logStore).noquote() << "Recordings are kept only until Wendlow quits, in" << m_folder.path();
}

TemporaryRecordings::~TemporaryRecordings()
{
    if (m_folder.isValid())
        AudioFiles::setRunFolder(QString());
}

QString TemporaryRecordings::parentFolder()
{
    const QString runtime = QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR"));
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && QFileInfo(runtime).isDir())
        return QDir::cleanPath(runtime);
    return QDir::tempPath();
}
