// morvanith-live: the paint effect, or any FFGL plug-in, live in a window. See live_options.cpp for the command
// line and live_app.cpp for the session.
#include "toolkit/parameter_listing.h"
#include "toolkit/tool_error.h"
#include "tools/built_in_plugin.h"
#include "tools/live/live_app.h"
#include "tools/live/live_options.h"
#include "toolkit/subprocess.h"
#include "ffglhost/plugin_crash.h"

#include <csignal>
#include <cstdio>
#include <exception>

namespace {

void stopSession(int) { live::gStopRequested.store(true); }

void installSignalHandlers() {
    // A pipe to an ffmpeg that went away must be an error to report, not a silent death.
    std::signal(SIGPIPE, SIG_IGN);
    struct sigaction action {};
    action.sa_handler = stopSession;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    ffglhost::reportPluginCrashes("morvanith-live", toolkit::killAllChildren);
}

}  // namespace

int main(int argc, char** argv) {
    live::LiveOptions options;
    if (const std::optional<int> exitCode = live::parseOptions(argc, argv, options)) return *exitCode;
    installSignalHandlers();
    try {
        if (options.listParameters) {
            std::fputs(toolkit::listParameters(options.plugin, "morvanith-live", tools::builtInPlugin(), options.json)
                           .c_str(),
                       stdout);
            return 0;
        }
        return live::runLive(options);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "morvanith-live: error: %s\n", error.what());
    }
    return 1;
}
