#pragma once

#include "CaptureKit/PulsePlayback.h"

#include <QString>

#include <memory>

// Plays the start, stop and cancel tones. Their sounds are read ahead of time, so the start tone
// sounds without delay, and every tone goes to the sound server without waiting for it: a server
// that does not answer costs the tone, never the dictation.
namespace Tones {

void preload();
void start();
void stop();
void play(const QString &toneName);

// The sound of a tone file of the application's resources, or none when it is missing or
// unreadable.
std::shared_ptr<const PulsePlayback::Clip> load(const QString &toneName);

} // namespace Tones
