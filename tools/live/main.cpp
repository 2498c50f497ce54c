// morvanith-live: the paint effect, or any FFGL plug-in, live in a window. See live_options.cpp for the command
// line and live_app.cpp for the session.
#include "toolkit/parameter_listing.h"
#include "toolkit/tool_error.h"
#include "tools/built_in_plugin.h"
#include "tools/live/live_app.h"
#include "tools/live/live_options.h"
#include "toolkit/standard_options.h"
#include "toolkit/stop_signals.h"

#include <exception>

namespace {

void stopSession(int) { live::gStopRequested.store(true); }

}  // namespace

int main(int argc, char** argv) {
    live::LiveOptions options;
    if (const std::optional<int> exitCode = live::parseOptions(argc, argv, options)) return *exitCode;
    toolkit::installStopSignals("morvanith-live", stopSession);
    try {
        if (options.listParameters) {
            std::fputs(toolkit::listParameters(options.plugin, "morvanith-live", tools::builtInPlugin(), options.json)
                           .c_str(),
                       stdout);
            return 0;
        }
        return live::runLive(options);
    } catch (const std::exception& error) {
        toolkit::printError("morvanith-live", error.what());
    }
    return 1;
}
