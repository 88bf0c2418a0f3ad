/*
 * Decides by file extension which files are accepted, and decodes them either piece by piece or as
 * one whole recording. Both ways check the extension before the file is touched; the whole-file
 * way runs the piecewise one on a small thread pool and joins its pieces. Failures travel as
 * FileAudioError, thrown directly by the one and through the future by the other.
 */
#include "AudioFileLoader.h"

#include "AudioFileReader.h"
#include "FFmpegAudioDecoder.h"
#include "Utils/FileAudioError.h"
#include "Utils/NativePath.h"

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>

namespace {

// The text after the last dot of the last path component; none for names such as ".wav".
QString pathExtension(const QString &fileName)
{
    const QString name = fileName.section(QLatin1Char('/'), -1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.mid(dot + 1) : QString();
}

} // namespace

namespace AudioFileLoader {

const QStringList &audioExtensions()
{
    static const QStringList extensions{
        QStringLiteral("m4a"), QStringLiteral("mp3"), QStringLiteral("wav"),
        QStringLiteral("aac"), QStringLiteral("flac"), QStringLiteral("aif"),
        QStringLiteral("aiff"), QStringLiteral("caf"), QStringLiteral("qta"),
    };
    return extensions;
}

const QStringList &videoExtensions()
{
    static const QStringList extensions{QStringLiteral("mp4"), QStringLiteral("mov"),
                                        QStringLiteral("m4v")};
    return extensions;
}

const QStringList &supportedExtensions()
{
    // Joined once, on the first call; returning a reference to a static keeps it valid for
    // callers.
    static const QStringList extensions = audioExtensions() + videoExtensions();
    return extensions;
}

bool isSupported(const QString &fileName)
{
    // The lists are in lower case, so "Talk.MP3" is compared as "mp3".
    const QString extension = pathExtension(fileName).toLower();
    return !extension.isEmpty() && supportedExtensions().contains(extension);
}

bool isSupported(const QUrl &url)
{
    return isSupported(url.path());
}

// The extension is tested first, so a remote address with an unknown extension reports notAudio,
// not unreadable. The returned reader owns the decoder.
std::unique_ptr<AudioPieces> pieces(const QUrl &url)
{
    if (!isSupported(url))
        throw FileAudioError(FileAudioError::notAudio);
    // Only local files are read; any other address is never fetched.
    if (!url.isLocalFile())
        throw FileAudioError(FileAudioError::unreadable);
    return std::make_unique<AudioFileReader>(
        std::make_unique<FFmpegAudioDecoder>(NativePath::of(url)));
}

QFuture<Recording> samples(const QUrl &url)
{
    // Fails at once, without waiting for a free thread.
    if (!isSupported(url))
        return QtFuture::makeExceptionalFuture<Recording>(
            std::make_exception_ptr(FileAudioError(FileAudioError::notAudio)));
    // The address is captured by value because the task can outlive the caller's copy.
    return QtConcurrent::run(pool(), [url](QPromise<Recording> &promise) {
        try {
            auto reader = pieces(url);
            Recording whole;
            for (;;) {
                AudioPieces::Piece piece = reader->next();
                // The first piece is moved in, so a file that fits in one piece is not copied.
                if (whole.samples.empty())
                    whole.samples = std::move(piece.audio.samples);
                else
                    whole.samples.insert(whole.samples.end(), piece.audio.samples.begin(),
                                         piece.audio.samples.end());
                if (piece.last)
                    break;
            }
            promise.addResult(std::move(whole));
        } catch (...) {
            // An exception from opening or from any later piece ends up in the future; samples
            // decoded before it are dropped.
            promise.setException(std::current_exception());
        }
    });
}

QThreadPool *pool()
{
    // Created on first use and not deleted. At most four files are decoded at a time; a fifth
    // waits in the queue.
    static QThreadPool *const threads = [] {
        auto *made = new QThreadPool;
        made->setMaxThreadCount(4);
        made->setObjectName(QStringLiteral("com.pardu.wendlow.decode"));
        return made;
    }();
    return threads;
}

} // namespace AudioFileLoader
