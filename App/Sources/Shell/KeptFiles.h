#pragma once

#include "SpeechKit/FileTranscriptionQueue.h"

#include <QList>
#include <QString>
#include <QUrl>

// The opened files a quit leaves before they were transcribed, kept in the user defaults for
// the next launch, which queues them again: a file Wendlow took is transcribed or told as it is,
// never dropped by the quit.
namespace KeptFiles {

inline const QString defaultsKey = QStringLiteral("filesForNextLaunch");

// The queue's files that are still to be worked: waiting, being read or transcribed, or failed
// only for want of the speech model (they go again once it is installed).
QList<QUrl> unfinished(const QList<FileTranscriptionQueue::Item> &items);
// Keeps the files for the next launch (nothing is kept for none).
void keep(const QList<QUrl> &files);
// The files an earlier run kept, at most the hand-over limit of them; they are kept no more.
QList<QUrl> take(qsizetype limit);

} // namespace KeptFiles
