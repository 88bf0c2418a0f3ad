/*
 * Answers questions about audio sources with blocking queries over the shared connection. Each
 * query takes the lock, obtains a ready context, starts a server request whose callback fills a
 * struct on the caller's stack, and waits in finish(). The callbacks run on the mainloop's thread
 * and wake the waiting caller. An unreachable server gives an empty result, so only answers()
 * tells it apart from a server without sources.
 */
#include "PulseAudioDevices.h"

#include "MicSpeed.h"
#include "PulseConnection.h"
#include "PulseRecordEngine.h"

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/thread-mainloop.h>

namespace {

// A missing property gives a null string, which MicSpeed::transport() treats as an empty bus.
QString property(const pa_proplist *properties, const char *key)
{
    const char *value = properties ? pa_proplist_gets(properties, key) : nullptr;
    return value ? QString::fromUtf8(value) : QString();
}

// The server's structure is valid only during the callback, so the strings are copied here.
AudioSource sourceFrom(const pa_source_info &info)
{
    AudioSource source;
    source.index = info.index;
    source.name = QString::fromUtf8(info.name ? info.name : "");
    source.description = QString::fromUtf8(info.description ? info.description : "");
    const QString deviceClass = property(info.proplist, PA_PROP_DEVICE_CLASS);
    source.isMonitor = info.monitor_of_sink != PA_INVALID_INDEX || deviceClass == QLatin1String("monitor");
    source.transport = MicSpeed::transport(property(info.proplist, PA_PROP_DEVICE_BUS), deviceClass);
    source.sampleRate = info.sample_spec.rate;
    source.channels = info.sample_spec.channels;
    return source;
}

struct SourceQuery
{
    PulseConnection *pulse;
    std::vector<AudioSource> sources;
};

// Called once per source with `last` at 0, then a final time with a nonzero value and no source:
// positive at the end of the list, negative on an error.
void onSource(pa_context *, const pa_source_info *info, int last, void *data)
{
    auto *query = static_cast<SourceQuery *>(data);
    if (last) {
        query->pulse->signal();
        return;
    }
    if (info)
        query->sources.push_back(sourceFrom(*info));
}

struct ServerQuery
{
    PulseConnection *pulse;
    std::optional<QString> defaultSource;
};

// Called once; without server information or a default source, defaultSource stays none.
void onServer(pa_context *, const pa_server_info *info, void *data)
{
    auto *query = static_cast<ServerQuery *>(data);
    if (info && info->default_source_name)
        query->defaultSource = QString::fromUtf8(info->default_source_name);
    query->pulse->signal();
}

} // namespace

PulseAudioDevices::PulseAudioDevices()
    : m_pulse(PulseConnection::shared())
{
}

// Blocks for up to the timeout while a connection is being made.
bool PulseAudioDevices::answers()
{
    PulseConnection::Locker lock(*m_pulse);
    return m_pulse->context(PulseConnection::timeoutMs) != nullptr;
}

std::vector<AudioSource> PulseAudioDevices::sources()
{
    PulseConnection::Locker lock(*m_pulse);
    pa_context *context = m_pulse->context(PulseConnection::timeoutMs);
    if (!context)
        return {};
    // The callback writes to this local, which is sound only because finish() cancels a request
    // that is still running at the timeout, so no callback comes after the return.
    SourceQuery query{m_pulse.get(), {}};
    if (!m_pulse->finish(pa_context_get_source_info_list(context, onSource, &query), PulseConnection::timeoutMs))
        return {};
    // A member of a local is not moved implicitly, so without std::move the whole vector would be
    // copied.
    return std::move(query.sources);
}

std::optional<QString> PulseAudioDevices::defaultSourceName()
{
    PulseConnection::Locker lock(*m_pulse);
    pa_context *context = m_pulse->context(PulseConnection::timeoutMs);
    if (!context)
        return std::nullopt;
    ServerQuery query{m_pulse.get(), std::nullopt};
    if (!m_pulse->finish(pa_context_get_server_info(context, onServer, &query), PulseConnection::timeoutMs))
        return std::nullopt;
    return query.defaultSource;
}

std::unique_ptr<AudioEngine> PulseAudioDevices::makeEngine(const std::optional<QString> &sourceName)
{
    return std::make_unique<PulseRecordEngine>(m_pulse, sourceName);
}
