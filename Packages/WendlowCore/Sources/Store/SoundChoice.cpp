/*
 * Pairs the start and stop tones so that a missing start tone silences both, whatever the stop
 * tone is.
 */
#include "SoundChoice.h"

namespace SoundChoice {

std::pair<Tone, Tone> resolve(const Tone &start, const Tone &stop, bool differentStop)
{
    if (!start)
        return {std::nullopt, std::nullopt};
    return {start, differentStop ? stop : start};
}

Tone stopToPlay(const Tone &start, const Tone &stop)
{
    if (!start)
        return std::nullopt;
    return stop;
}

} // namespace SoundChoice
