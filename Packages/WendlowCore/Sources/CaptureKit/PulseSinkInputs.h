#pragma once

#include "SinkInput.h"

#include <vector>

// The output streams of the PulseAudio server, in the server's order. Blocks for one round
// trip; empty when the server does not answer.
namespace PulseSinkInputs {

std::vector<SinkInput> list();

} // namespace PulseSinkInputs
