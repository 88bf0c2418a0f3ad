#pragma once

#include <QByteArray>

// Writes seconds of the tiny speech model's noise as a 16-bit mono 16 kHz WAV file at the path,
// given as bytes so that any name can be made. The tiny "predictable" model hears its word in it.
bool writeNoiseWav(const QByteArray &path, double seconds = 2.0);
