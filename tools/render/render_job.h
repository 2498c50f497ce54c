// One render, from options to finished files: makes the plan (render_plan.h), loads the plug-in, runs the
// frames through the pipeline (render_pipeline.h), and puts the staged outputs in place together at the end.
#pragma once

#include "render_options.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace render {

using namespace toolkit;

// The signal that asked the tool to stop (SIGINT, SIGTERM), 0 while none has; set from a signal handler.
// The render then fails and leaves every file as it was.
extern std::atomic<int> gStopSignal;

struct RenderReport {
    int64_t frames = 0;
    double seconds = 0.0;
    std::string renderer;
};

// Throws ToolError for anything the user can fix.
RenderReport runRender(const RenderOptions& options);

// --list-params: the plug-in's identity and parameter table, or the JSON of --json.
std::string listParameters(const RenderOptions& options);

// --print-params and --save-look: the look this command line gives, as the plug-in holds it after its first
// frame (a style's preset included), with the keyframe tracks. Writes the file for --save-look.
std::string lookOfCommandLine(const RenderOptions& options);

}  // namespace render
