#pragma once

#include <QString>

// Plays the start, stop and cancel tones through players prepared ahead of time, so the start
// tone sounds without delay.
namespace Tones {

void preload();
void start();
void stop();
void play(const QString &toneName);

} // namespace Tones
