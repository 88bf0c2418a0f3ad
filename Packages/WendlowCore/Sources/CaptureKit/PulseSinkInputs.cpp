/*
 * Takes a blocking snapshot of the server's playback streams: list() sends the request and waits
 * in finish(), while onSinkInput runs on the loop's thread and fills the Query on list()'s stack.
 */
#include "PulseSinkInputs.h"

#include "PulseConnection.h"

#include <pulse/context.h>
#include <pulse/introspect.h>

namespace PulseSinkInputs {

namespace {

struct Query
{
    PulseConnection *pulse;
    std::vector<SinkInput> inputs;
};

void onSinkInput(pa_context *, const pa_sink_input_info *info, int last, void *data)
{
    auto *query = static_cast<Query *>(data);
    // The closing call carries no stream, only a nonzero `last` (negative on an error).
    if (last) {
        query->pulse->signal();
        return;
    }
    if (!info)
        return;
    SinkInput input;
    input.corked = info->corked != 0;
    if (const char *pid = pa_proplist_gets(info->proplist, PA_PROP_APPLICATION_PROCESS_ID)) {
        bool ok = false;
        const qint32 value = QString::fromUtf8(pid).toInt(&ok);
        // "4312" gives pid 4312; "0", "-1" or "abc" leaves it empty.
        if (ok && value > 0)
            input.pid = value;
    }
    if (const char *binary = pa_proplist_gets(info->proplist, PA_PROP_APPLICATION_PROCESS_BINARY))
        input.binary = QString::fromUtf8(binary);
    query->inputs.push_back(input);
}

} // namespace

std::vector<SinkInput> list()
{
    const std::shared_ptr<PulseConnection> pulse = PulseConnection::shared();
    PulseConnection::Locker lock(*pulse);
    pa_context *context = pulse->context(PulseConnection::timeoutMs);
    if (!context)
        return {};
    Query query{pulse.get(), {}};
    // A timeout cancels the operation, so no later callback writes to the query once it is gone.
    if (!pulse->finish(pa_context_get_sink_input_info_list(context, onSinkInput, &query), PulseConnection::timeoutMs))
        return {};
    return std::move(query.inputs);
}

} // namespace PulseSinkInputs
