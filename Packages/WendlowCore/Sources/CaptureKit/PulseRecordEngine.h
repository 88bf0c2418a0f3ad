#pragma once

#include "AudioEngine.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

class PulseConnection;
struct pa_stream;

// A float32 mono 16 kHz record stream; the server resamples and mixes down. The stream is made
// at the first start and corked between recordings; a named source is held (the server may not
// move the stream elsewhere), no name follows the server's default source.
class PulseRecordEngine : public AudioEngine
{
public:
    PulseRecordEngine(std::shared_ptr<PulseConnection> pulse, const std::optional<QString> &sourceName);
    ~PulseRecordEngine() override;

    bool start(Buffers buffers) override;
    void stop() override;
    bool isUsable() const override;
    void setEnded(Ended ended) override;

private:
    // How a cork or uncork ended: the server did it, said no, or gave no answer in time.
    enum class Cork { done, refused, unanswered };

    bool connect();
    Cork cork(bool paused);
    void dropStream();
    void discardReadable();
    StreamEnd endCause() const;
    static void onRead(pa_stream *stream, std::size_t bytes, void *data);
    static void onState(pa_stream *stream, void *data);

    std::shared_ptr<PulseConnection> m_pulse;
    std::optional<QByteArray> m_source;
    pa_stream *m_stream = nullptr;
    Buffers m_buffers;
    Ended m_ended;
    // Started and not stopped since: an end now is the stream's own.
    bool m_delivering = false;
    // Why the stream ended by itself, read when it did.
    std::optional<StreamEnd> m_endedBy;
};
