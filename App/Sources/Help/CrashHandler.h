#pragma once

#include <QString>

// Writes a short crash report when the program dies of a fatal signal (segmentation fault,
// bus error, illegal instruction, arithmetic error, abort): the version, the signal, the time
// and a backtrace of function names, nothing of the user's. Reports go to
// $XDG_STATE_HOME/com.pardu.wendlow/Crash Reports as "Wendlow-<UTC time>-<pid>.crash"; the
// support information shows the newest one. After writing, the signal takes its default course,
// so the program still ends as it would have. After the fault the essentials are written first,
// with plain write(2) calls; only then are the frames walked and named (backtrace, loaded at
// install so that it loads nothing), which may wait for the dynamic loader's lock: when that
// does not finish within a few seconds, the program ends by SIGALRM.
namespace CrashHandler {

// The folder of the crash reports.
QString folder();
// Once, at start-up: prepares everything the handler needs, because a signal handler may only
// make async-signal-safe calls.
void install();

} // namespace CrashHandler
