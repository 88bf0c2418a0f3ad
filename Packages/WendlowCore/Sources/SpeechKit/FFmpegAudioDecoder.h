#pragma once

#include "AudioDecoder.h"

#include <QByteArray>
#include <QString>

#include <memory>

// AudioDecoder on FFmpeg. Only the demuxers of the accepted file types are allowed and no other
// file or address is ever opened: the file is read through its own descriptor, the only protocol
// is "file" and every nested open is refused, so a playlist or concat script dressed as audio
// fails instead of reaching other files.
class FFmpegAudioDecoder final : public AudioDecoder
{
public:
    // Opens the first audio track of the file at the path's bytes. Throws
    // FileAudioError::nothingAt(path) when nothing is there, ::unreadable when the file is not a
    // readable regular media file of an allowed kind, ::noAudioTrack when it has none.
    explicit FFmpegAudioDecoder(const QByteArray &path);
    // The same for a path as text, which QFile::encodeName turns into bytes.
    explicit FFmpegAudioDecoder(const QString &path);
    ~FFmpegAudioDecoder() override;

    bool read(std::vector<float> &out, std::size_t wanted) override;
    std::optional<double> statedSeconds() const override;

private:
    struct Parts;
    std::unique_ptr<Parts> d;
};
