#include "toolkit/stop_signals.h"

#include "ffglhost/plugin_crash.h"
#include "toolkit/subprocess.h"

#include <csignal>

namespace toolkit {

void installStopSignals(const char* program, void (*onStop)(int)) {
    // A pipe to an ffmpeg that went away must be an error to report, not a silent death.
    std::signal(SIGPIPE, SIG_IGN);
    struct sigaction action {};
    action.sa_handler = onStop;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // The outputs were never committed; what a crash leaves staged is cleared by the next run into that folder.
    ffglhost::reportPluginCrashes(program, killAllChildren);
}

}  // namespace toolkit
