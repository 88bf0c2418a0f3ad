#pragma once

#include "AudioPieces.h"
#include "CaptureKit/Recording.h"

#include <QFuture>
#include <QStringList>
#include <QUrl>

#include <memory>

class QThreadPool;

// Audio and video files turned into the recogniser's sample form (16 kHz mono float), and the
// file extensions accepted for transcription.
namespace AudioFileLoader {

// Lower-case extensions without the dot, in their order of declaration.
const QStringList &audioExtensions();
const QStringList &videoExtensions();
// Audio, then video: twelve extensions.
const QStringList &supportedExtensions();

// True when the file's lower-cased extension is accepted. No file access.
bool isSupported(const QUrl &url);
bool isSupported(const QString &fileName);

// The whole file decoded on a background thread. The future fails with a FileAudioError:
// notAudio (before any file access), missing or unreadableName, unreadable, noAudioTrack or empty.
QFuture<Recording> samples(const QUrl &url);

// The file opened for decoding piece by piece. Blocking (it opens and probes the file), so call
// it off the main thread. Throws FileAudioError like samples().
std::unique_ptr<AudioPieces> pieces(const QUrl &url);

// The background threads on which files are decoded.
QThreadPool *pool();

} // namespace AudioFileLoader
