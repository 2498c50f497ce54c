// morvanith-render: the paint effect as a command-line tool. See render_options.cpp for the command line,
// render_plan.h for what is checked before a render and render_job.h for how it runs.
#include "toolkit/tool_error.h"
#include "toolkit/standard_options.h"
#include "toolkit/stop_signals.h"
#include "toolkit/subprocess.h"
#include "render_job.h"
#include "render_options.h"

#include <csignal>
#include <cstdio>
#include <exception>
#include <new>

namespace {

// Children first: a child blocked on its input (a FIFO nobody writes) blocks the tool's read, and only its
// end lets the tool see the flag and stop.
void stopRendering(int signal) {
    int expected = 0;
    render::gStopSignal.compare_exchange_strong(expected, signal);
    toolkit::killAllChildren();
}

int failed(const std::string& message) {
    // A stop asked for by a signal explains every failure it caused: the children it ended, the read cut off.
    if (const int signal = render::gStopSignal.load()) {
        toolkit::printError("morvanith-render", std::string("interrupted by ") +
                                                    (signal == SIGINT ? "SIGINT" : "SIGTERM") + "; nothing written");
        return 128 + signal;
    }
    toolkit::printError("morvanith-render", message);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    render::RenderOptions options;
    if (const std::optional<int> exitCode = render::parseOptions(argc, argv, options)) return *exitCode;
    toolkit::installStopSignals("morvanith-render", stopRendering);
    try {
        if (options.listParameters) {
            std::fputs(render::listParameters(options).c_str(), stdout);
            return 0;
        }
        if (options.printParameters || !options.saveLook.empty()) {
            const std::string look = render::lookOfCommandLine(options);
            if (options.printParameters) std::fputs(look.c_str(), stdout);
            return render::gStopSignal.load() ? failed("") : 0;
        }
        render::runRender(options);
        return 0;
    } catch (const std::bad_alloc&) {
        return failed("out of memory: the frames of this render do not fit; a smaller --size needs less (each "
                      "frame in flight takes width x height x 4 bytes, and about a dozen are in flight)");
    } catch (const std::exception& error) {
        return failed(error.what());
    }
}
