#include "PulsePlayback.h"

#include "PulseConnection.h"

#include <pulse/context.h>
#include <pulse/mainloop-api.h>
#include <pulse/proplist.h>
#include <pulse/rtclock.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>
#include <pulse/timeval.h>

#include <algorithm>

namespace {

// How often a sound looks again whether the connection has become ready.
constexpr pa_usec_t retryUs = 50 * PA_USEC_PER_MSEC;

} // namespace

// One play of a clip. It owns itself and ends (deleting itself) on the connection's thread or
// under its lock: when it has been played out, when it is cut off, when its stream fails, or
// when it could not start in time. A stream that the server is still creating is not cut off
// (the server would keep a stream this side forgot): it is let go and ends once it is ready.
struct PulsePlayback::Sound
{
    PulsePlayback *owner = nullptr; // none once the player has let go of it
    PulseConnection *pulse = nullptr;
    std::vector<float> samples;
    int sampleRate = 0;
    std::size_t written = 0;
    pa_usec_t askedAt = 0;
    pa_stream *stream = nullptr;
    pa_operation *drain = nullptr;
    pa_time_event *timer = nullptr;

    pa_mainloop_api *api() const { return pa_threaded_mainloop_get_api(pulse->mainloop()); }
    bool isLate() const { return pa_rtclock_now() - askedAt >= pa_usec_t(lateMs) * PA_USEC_PER_MSEC; }

    // Calls back after `delay` (the mainloop's time events run on the wall clock).
    void schedule(pa_usec_t delay, pa_time_event_cb_t callback)
    {
        stopTimer();
        struct timeval when;
        pa_gettimeofday(&when);
        pa_timeval_add(&when, delay);
        timer = api()->time_new(api(), &when, callback, this);
    }

    void stopTimer()
    {
        if (timer)
            api()->time_free(timer);
        timer = nullptr;
    }

    void attempt()
    {
        if (isLate()) {
            end();
            return;
        }
        pa_context *context = pulse->readyContext();
        if (!context) {
            schedule(retryUs, onRetry);
            return;
        }
        const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, uint32_t(sampleRate), 1};
        pa_proplist *properties = pa_proplist_new();
        pa_proplist_sets(properties, PA_PROP_MEDIA_ROLE, "event");
        stream = pa_stream_new_with_proplist(context, "Tone", &spec, nullptr, properties);
        pa_proplist_free(properties);
        if (!stream) {
            end();
            return;
        }
        pa_stream_set_state_callback(stream, onState, this);
        pa_stream_set_write_callback(stream, onWrite, this);
        if (pa_stream_connect_playback(stream, nullptr, nullptr, PA_STREAM_NOFLAGS, nullptr, nullptr) < 0) {
            end();
            return;
        }
        const pa_usec_t limit = pa_usec_t(lateMs) * PA_USEC_PER_MSEC;
        schedule(limit - std::min(limit, pa_rtclock_now() - askedAt), onLate);
    }

    // The player no longer wants it.
    void letGo()
    {
        owner = nullptr;
        if (!stream || pa_stream_get_state(stream) != PA_STREAM_CREATING)
            end();
    }

    void end()
    {
        stopTimer();
        if (drain) {
            pa_operation_cancel(drain);
            pa_operation_unref(drain);
        }
        if (stream) {
            pa_stream_set_state_callback(stream, nullptr, nullptr);
            pa_stream_set_write_callback(stream, nullptr, nullptr);
            if (pa_stream_get_state(stream) == PA_STREAM_READY)
                pa_stream_disconnect(stream);
            pa_stream_unref(stream);
        }
        if (owner && owner->m_current == this)
            owner->m_current = nullptr;
        delete this;
    }

    static void onRetry(pa_mainloop_api *, pa_time_event *, const struct timeval *, void *data)
    {
        auto *sound = static_cast<Sound *>(data);
        sound->stopTimer();
        sound->attempt();
    }

    static void onLate(pa_mainloop_api *, pa_time_event *, const struct timeval *, void *data)
    {
        auto *sound = static_cast<Sound *>(data);
        sound->stopTimer();
        if (pa_stream_get_state(sound->stream) == PA_STREAM_READY)
            return;
        // The server has not answered: it is given up, so that it forgets this stream too once
        // it reads again, and a new connection is begun at once, ready when the server answers.
        PulseConnection *pulse = sound->pulse;
        sound->end();
        pulse->reset();
        pulse->readyContext();
    }

    static void onState(pa_stream *stream, void *data)
    {
        auto *sound = static_cast<Sound *>(data);
        switch (pa_stream_get_state(stream)) {
        case PA_STREAM_READY:
            sound->stopTimer();
            if (!sound->owner || sound->isLate())
                sound->end();
            break;
        case PA_STREAM_FAILED:
        case PA_STREAM_TERMINATED:
            sound->end();
            break;
        default:
            break;
        }
    }

    static void onWrite(pa_stream *stream, std::size_t bytes, void *data)
    {
        auto *sound = static_cast<Sound *>(data);
        const std::size_t count = std::min(bytes / sizeof(float), sound->samples.size() - sound->written);
        if (count > 0) {
            pa_stream_write(stream, sound->samples.data() + sound->written, count * sizeof(float), nullptr, 0,
                            PA_SEEK_RELATIVE);
            sound->written += count;
        }
        // Draining also starts playback of a sound shorter than the server's buffer.
        if (sound->written == sound->samples.size() && !sound->drain)
            sound->drain = pa_stream_drain(stream, onDrained, sound);
    }

    static void onDrained(pa_stream *, int, void *data)
    {
        auto *sound = static_cast<Sound *>(data);
        pa_operation_unref(sound->drain);
        sound->drain = nullptr;
        sound->end();
    }
};

PulsePlayback::PulsePlayback(std::shared_ptr<PulseConnection> pulse)
    : m_pulse(std::move(pulse))
{
}

PulsePlayback::~PulsePlayback()
{
    PulseConnection::Locker lock(*m_pulse);
    if (m_current)
        m_current->letGo();
}

std::shared_ptr<PulseConnection> PulsePlayback::connection()
{
    static const std::shared_ptr<PulseConnection> connection = std::make_shared<PulseConnection>();
    return connection;
}

void PulsePlayback::prepare()
{
    PulseConnection::Locker lock(*m_pulse);
    m_pulse->readyContext();
}

void PulsePlayback::play(const std::shared_ptr<const Clip> &clip, float volume)
{
    PulseConnection::Locker lock(*m_pulse);
    if (m_current)
        m_current->letGo();
    if (!clip || clip->samples.empty() || clip->sampleRate <= 0 || uint32_t(clip->sampleRate) > PA_RATE_MAX)
        return;
    auto *sound = new Sound;
    sound->owner = this;
    sound->pulse = m_pulse.get();
    sound->sampleRate = clip->sampleRate;
    sound->samples.reserve(clip->samples.size());
    const float gain = std::clamp(volume, 0.0f, 1.0f);
    for (const float sample : clip->samples)
        sound->samples.push_back(sample * gain);
    sound->askedAt = pa_rtclock_now();
    m_current = sound;
    sound->attempt();
}
