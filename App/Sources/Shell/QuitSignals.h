#pragma once

// Turns SIGTERM, SIGINT and SIGHUP into an ordinary quit of the event loop (through a
// self-pipe), so that a logout or a kill still runs the quit steps.
namespace QuitSignals {

// After the application object exists; once.
void install();

} // namespace QuitSignals
