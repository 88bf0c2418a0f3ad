/*
 * Copies the set and fills each function left empty with one that works on the real disk, so
 * functions the caller set stay as they are.
 */
#include "Session/SpeechModelFiles.h"

#include "SpeechKit/DownloadProblem.h"

#include <QDir>

SpeechModelFiles SpeechModelFiles::completed() const
{
    SpeechModelFiles files = *this;
    if (!files.isDownloaded)
        files.isDownloaded = [](SpeechModel model) { return model.isDownloaded(); };
    if (!files.remove)
        files.remove = [](SpeechModel model) { model.remove(); };
    if (!files.availableSpace)
        files.availableSpace = [] { return DownloadProblem::availableSpace(QDir::homePath()); };
    return files;
}
