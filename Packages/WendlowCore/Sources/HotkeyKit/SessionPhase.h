#pragma once

#include <QtGlobal>

// The dictation session's phase as the hotkey sees it: transcribing, cleaning and inserting are
// all processing.
enum class SessionPhase : quint8 { idle, listening, processing };
