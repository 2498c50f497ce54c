// One render, from options to finished files: plans the input, loads the plug-in, then runs three stages on
// their own threads joined by bounded queues — decoding (with the audio analysis), rendering on the GL
// thread, and writing — so the whole runs at the speed of its slowest stage with a fixed number of frames
// in memory.
#pragma once

#include "render_options.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace render {

// Set from a signal handler to stop a render early; the render then fails and leaves no output.
extern std::atomic<bool> gInterrupted;

struct RenderReport {
    int64_t frames = 0;
    double seconds = 0.0;
    std::string renderer;
};

// Throws RenderError for anything the user can fix.
RenderReport runRender(const RenderOptions& options);

// --list-params: the plug-in's identity and parameter table.
std::string listParameters(const RenderOptions& options);

}  // namespace render
