#pragma once

#include <QString>

#include <optional>
#include <utility>

// The pairing rule of the start and stop tones. Tones are tone-style raw values; none is no tone.
namespace SoundChoice {

using Tone = std::optional<QString>;

// No start tone means no tones at all; otherwise the start tone, and as stop tone the given
// one when differentStop is true, else the start tone again.
std::pair<Tone, Tone> resolve(const Tone &start, const Tone &stop, bool differentStop);
// The stop tone to play: none without a start tone, else the stop tone.
Tone stopToPlay(const Tone &start, const Tone &stop);

} // namespace SoundChoice
