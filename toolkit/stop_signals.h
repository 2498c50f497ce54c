// The signal handling every tool that runs ffmpeg and hosts a plug-in needs, set up once at its start.
#pragma once

namespace toolkit {

// SIGINT and SIGTERM call `onStop` (which may only touch atomics and kill children); a write to a pipe whose
// reader went away fails with EPIPE instead of ending the tool; a crashing plug-in is reported as `program`'s
// one-line error, its ffmpeg children ended with it.
void installStopSignals(const char* program, void (*onStop)(int));

}  // namespace toolkit
