// The live session: a window showing the plug-in's frames over the chosen source, its panel and overlay, and
// the keys. Returns the process's exit code; throws toolkit::ToolError for a failure to report in one line.
#pragma once

#include "tools/live/live_options.h"

#include <atomic>

namespace live {

// Set from a signal handler to end the session as closing the window does.
extern std::atomic<bool> gStopRequested;

int runLive(const LiveOptions& options);

}  // namespace live
