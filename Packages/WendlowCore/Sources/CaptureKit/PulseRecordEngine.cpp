#include "PulseRecordEngine.h"

#include "PulseConnection.h"
#include "Recording.h"
#include "Utils/Log.h"

#include <pulse/context.h>
#include <pulse/stream.h>

#include <stdexcept>

namespace {

// About 40 ms per buffer: small enough for a quick first buffer and a lively level meter.
constexpr uint32_t fragmentFrames = 640;

struct Success
{
    PulseConnection *pulse;
    int value = 0;
};

void onSuccess(pa_stream *, int success, void *data)
{
    auto *result = static_cast<Success *>(data);
    result->value = success;
    result->pulse->signal();
}

} // namespace

PulseRecordEngine::PulseRecordEngine(std::shared_ptr<PulseConnection> pulse, const std::optional<QString> &sourceName)
    : m_pulse(std::move(pulse))
{
    if (sourceName)
        m_source = sourceName->toUtf8();
}

PulseRecordEngine::~PulseRecordEngine()
{
    PulseConnection::Locker lock(*m_pulse);
    dropStream();
}

bool PulseRecordEngine::start(Buffers buffers)
{
    PulseConnection::Locker lock(*m_pulse);
    if (m_stream && pa_stream_get_state(m_stream) != PA_STREAM_READY)
        dropStream();
    m_buffers = std::move(buffers);
    const bool started = m_stream ? cork(false) == Cork::done : connect();
    if (!started) {
        m_buffers = nullptr;
        dropStream();
    }
    m_delivering = started;
    return started;
}

void PulseRecordEngine::stop()
{
    PulseConnection::Locker lock(*m_pulse);
    m_buffers = nullptr;
    m_delivering = false;
    if (!m_stream)
        return;
    // The stream ended by itself (its source went away, the server restarted or failed): the
    // recording stopped where the stream did, not where the user asked.
    if (pa_stream_get_state(m_stream) != PA_STREAM_READY)
        throw StreamEndedEarly(m_endedBy.value_or(endCause()));
    const Cork corked = cork(true);
    discardReadable();
    if (corked == Cork::done)
        return;
    // Every buffer until the stop has arrived already: the recording is whole. A stream the
    // server did not pause (no answer in time, or a refusal) is given up, so the microphone is
    // not left open; the next start makes a new one.
    qCWarning(logCapture, "The sound server %s the stop: the stream is given up",
              corked == Cork::unanswered ? "did not answer" : "refused");
    dropStream();
}

bool PulseRecordEngine::isUsable() const
{
    PulseConnection::Locker lock(*m_pulse);
    return !m_stream || pa_stream_get_state(m_stream) == PA_STREAM_READY;
}

void PulseRecordEngine::setEnded(Ended ended)
{
    PulseConnection::Locker lock(*m_pulse);
    m_ended = std::move(ended);
}

StreamEnd PulseRecordEngine::endCause() const
{
    pa_context *context = m_stream ? pa_stream_get_context(m_stream) : nullptr;
    return context && pa_context_get_state(context) == PA_CONTEXT_READY ? StreamEnd::microphoneGone
                                                                          : StreamEnd::soundServerStopped;
}

bool PulseRecordEngine::connect()
{
    pa_context *context = m_pulse->context(PulseConnection::timeoutMs);
    if (!context)
        return false;
    const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, uint32_t(Recording::sampleRate), 1};
    m_stream = pa_stream_new(context, "Dictation", &spec, nullptr);
    if (!m_stream)
        return false;
    pa_stream_set_state_callback(m_stream, onState, this);
    pa_stream_set_read_callback(m_stream, onRead, this);
    pa_buffer_attr attributes;
    attributes.maxlength = uint32_t(-1);
    attributes.tlength = uint32_t(-1);
    attributes.prebuf = uint32_t(-1);
    attributes.minreq = uint32_t(-1);
    attributes.fragsize = fragmentFrames * sizeof(float);
    int flags = PA_STREAM_ADJUST_LATENCY;
    if (m_source)
        flags |= PA_STREAM_DONT_MOVE;
    if (pa_stream_connect_record(m_stream, m_source ? m_source->constData() : nullptr, &attributes,
                                 pa_stream_flags_t(flags)) < 0)
        return false;
    m_pulse->wait([this] {
        const pa_stream_state_t state = pa_stream_get_state(m_stream);
        return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
    }, PulseConnection::timeoutMs);
    return pa_stream_get_state(m_stream) == PA_STREAM_READY;
}

PulseRecordEngine::Cork PulseRecordEngine::cork(bool paused)
{
    if (!paused) {
        // Drop what the server kept from before the pause, so a recording holds only new sound.
        discardReadable();
        m_pulse->finish(pa_stream_flush(m_stream, nullptr, nullptr), PulseConnection::timeoutMs);
    }
    Success result{m_pulse.get(), 0};
    const bool finished = m_pulse->finish(pa_stream_cork(m_stream, paused ? 1 : 0, onSuccess, &result),
                                          PulseConnection::timeoutMs);
    if (!finished)
        return Cork::unanswered;
    return result.value ? Cork::done : Cork::refused;
}

void PulseRecordEngine::dropStream()
{
    m_endedBy.reset();
    if (!m_stream)
        return;
    pa_stream_set_read_callback(m_stream, nullptr, nullptr);
    pa_stream_set_state_callback(m_stream, nullptr, nullptr);
    if (PA_STREAM_IS_GOOD(pa_stream_get_state(m_stream)))
        pa_stream_disconnect(m_stream);
    pa_stream_unref(m_stream);
    m_stream = nullptr;
}

void PulseRecordEngine::discardReadable()
{
    const void *data = nullptr;
    std::size_t bytes = 0;
    while (pa_stream_readable_size(m_stream) > 0 && pa_stream_peek(m_stream, &data, &bytes) == 0 && bytes > 0)
        pa_stream_drop(m_stream);
}

void PulseRecordEngine::onRead(pa_stream *stream, std::size_t, void *data)
{
    auto *engine = static_cast<PulseRecordEngine *>(data);
    const void *bytes = nullptr;
    std::size_t size = 0;
    while (pa_stream_readable_size(stream) > 0) {
        if (pa_stream_peek(stream, &bytes, &size) < 0 || size == 0)
            return;
        // A hole (no data) is skipped; a buffer reaches the recorder only while it listens.
        if (bytes && engine->m_buffers)
            engine->m_buffers(static_cast<const float *>(bytes), size / sizeof(float));
        pa_stream_drop(stream);
    }
}

void PulseRecordEngine::onState(pa_stream *stream, void *data)
{
    auto *engine = static_cast<PulseRecordEngine *>(data);
    engine->m_pulse->signal();
    // Only a stream that was delivering ends by itself; one still connecting fails its start.
    const pa_stream_state_t state = pa_stream_get_state(stream);
    if (PA_STREAM_IS_GOOD(state) || engine->m_endedBy)
        return;
    // Read now: once the stream has ended it no longer tells its connection.
    engine->m_endedBy = engine->endCause();
    if (engine->m_delivering && engine->m_ended) {
        engine->m_delivering = false;
        engine->m_ended(*engine->m_endedBy);
    }
}
