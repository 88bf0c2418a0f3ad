#pragma once

// Playback streams of this process on the test desktop's sound server: how the tests hear
// that a tone was played.
int ourSinkInputs();
