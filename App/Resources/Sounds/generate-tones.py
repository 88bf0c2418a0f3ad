#!/usr/bin/python3
"""Writes the eleven tones of Wendlow: a start and a stop tone for each of the five styles and
one cancel tone. Pure synthesis with the standard library: short, soft-edged, 48 kHz 16-bit
mono WAV files. Run it from anywhere; it writes beside itself.

    /usr/bin/python3 App/Resources/Sounds/generate-tones.py
"""
import math
import os
import random
import struct
import wave

RATE = 48000
HERE = os.path.dirname(os.path.abspath(__file__))


def envelope(t, attack, decay):
    """A quick rise, then an exponential fall."""
    if t < attack:
        return math.sin(0.5 * math.pi * t / attack)
    return math.exp(-(t - attack) / decay)


def note(freq, start, length, partials=((1.0, 1.0),), attack=0.004, decay=0.08, sweep=0.0):
    """A tone from its partials (ratio, weight); sweep bends the pitch by that fraction."""
    def voice(t):
        if t < start or t > start + length:
            return 0.0
        local = t - start
        bend = 1.0 + sweep * (local / length)
        value = 0.0
        for ratio, weight in partials:
            value += weight * math.sin(2 * math.pi * freq * ratio * bend * local)
        fade_out = min(1.0, (start + length - t) / 0.006)
        return value * envelope(local, attack, decay) * fade_out
    return voice


def noise_tick(start, length, seed):
    rng = random.Random(seed)
    samples = [rng.uniform(-1, 1) for _ in range(int(length * RATE) + 2)]
    def voice(t):
        if t < start or t > start + length:
            return 0.0
        i = int((t - start) * RATE)
        # A two-tap low pass keeps the tick soft.
        value = 0.5 * (samples[i] + samples[i + 1])
        return value * math.exp(-(t - start) / (length / 5))
    return voice


def render(name, voices, seconds, gain):
    frames = int(seconds * RATE)
    mixed = [sum(v(i / RATE) for v in voices) for i in range(frames)]
    peak = max(1e-9, max(abs(x) for x in mixed))
    data = b"".join(struct.pack("<h", int(max(-1.0, min(1.0, x / peak * gain)) * 32767)) for x in mixed)
    with wave.open(os.path.join(HERE, name + ".wav"), "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(data)


BELL = ((1.0, 1.0), (2.76, 0.35), (5.4, 0.12))
CHIME = ((1.0, 1.0), (2.0, 0.25), (3.0, 0.08))
POP = ((1.0, 1.0), (1.5, 0.2))

TONES = {
    # Chime: two bright notes, rising to start and falling to stop.
    "wendlow-start": ([note(659.25, 0.0, 0.16, CHIME, decay=0.07), note(987.77, 0.07, 0.22, CHIME, decay=0.09)], 0.30, 0.55),
    "wendlow-stop": ([note(987.77, 0.0, 0.16, CHIME, decay=0.07), note(659.25, 0.07, 0.22, CHIME, decay=0.09)], 0.30, 0.55),
    # Pop: a short round blip that bends up, or down.
    "wendlow-pop-start": ([note(520, 0.0, 0.09, POP, attack=0.002, decay=0.03, sweep=0.5)], 0.10, 0.6),
    "wendlow-pop-stop": ([note(700, 0.0, 0.09, POP, attack=0.002, decay=0.03, sweep=-0.35)], 0.10, 0.6),
    # Click: a soft tick with a faint pitched body.
    "wendlow-click-start": ([noise_tick(0.0, 0.02, 1), note(1800, 0.0, 0.03, decay=0.008)], 0.04, 0.5),
    "wendlow-click-stop": ([noise_tick(0.0, 0.02, 2), note(1300, 0.0, 0.03, decay=0.008)], 0.04, 0.5),
    # Bell: one struck note with inharmonic partials and a longer ring.
    "wendlow-bell-start": ([note(880, 0.0, 0.5, BELL, attack=0.002, decay=0.16)], 0.5, 0.5),
    "wendlow-bell-stop": ([note(660, 0.0, 0.5, BELL, attack=0.002, decay=0.16)], 0.5, 0.5),
    # Droplet: a quick upward (or downward) glide, like a drop of water.
    "wendlow-drop-start": ([note(600, 0.0, 0.12, attack=0.003, decay=0.05, sweep=1.2)], 0.13, 0.55),
    "wendlow-drop-stop": ([note(1300, 0.0, 0.12, attack=0.003, decay=0.05, sweep=-0.55)], 0.13, 0.55),
    # Cancel: two low notes stepping down.
    "wendlow-cancel": ([note(440, 0.0, 0.12, CHIME, decay=0.06), note(330, 0.1, 0.2, CHIME, decay=0.08)], 0.32, 0.5),
}

if __name__ == "__main__":
    for name, (voices, seconds, gain) in TONES.items():
        render(name, voices, seconds, gain)
        print("wrote", name + ".wav")
