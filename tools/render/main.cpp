// morvanith-render: the paint effect as a command-line tool. See render_options.cpp for the command line and
// render_job.h for how a render runs.
#include "toolkit/render_error.h"
#include "render_job.h"
#include "render_options.h"

#include <csignal>
#include <cstdio>
#include <exception>

namespace {

void stopRendering(int) { render::gInterrupted.store(true); }

void installSignalHandlers() {
    // A pipe to an ffmpeg that went away must be an error to report, not a silent death.
    std::signal(SIGPIPE, SIG_IGN);
    struct sigaction action {};
    action.sa_handler = stopRendering;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    render::RenderOptions options;
    if (const std::optional<int> exitCode = render::parseOptions(argc, argv, options)) return *exitCode;
    installSignalHandlers();
    try {
        if (options.listParameters) {
            std::fputs(render::listParameters(options).c_str(), stdout);
            return 0;
        }
        render::runRender(options);
        return 0;
    } catch (const render::RenderError& error) {
        std::fprintf(stderr, "morvanith-render: error: %s\n", error.what());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "morvanith-render: error: %s\n", error.what());
    }
    return 1;
}
