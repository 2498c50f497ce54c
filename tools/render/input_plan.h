// The input side of a render plan: what the input is, the size, rate and length frames come out at, and the
// sound that goes with them; everything checked against the input before any frame is made.
#pragma once

#include "render_options.h"
#include "toolkit/frame_source.h"

#include <cstdint>
#include <string>

namespace render {

using namespace toolkit;

struct InputPlan {
    enum class Kind { Scene, Still, Video } kind = Kind::Scene;
    std::string path;
    SourceFormat format;
    int64_t frames = 0;          // to render; a video may end sooner
    int64_t knownFrames = 0;     // what the input's length promises from the start point, 0 when unknown
    bool framesLimited = false;  // the user asked for a length (or the input has none of its own)
    std::string soundPath;
    std::string soundCodec;
    int soundChannels = 0;
    double soundStart = 0.0;
    std::string shape;  // "640x360 turned 90°" and the like, for -v
};

// Probes the input (and --audio); throws ToolError (one line, saying what to change) when it cannot work.
InputPlan planInput(const RenderOptions& options);

// The ffmpeg filter that makes a `from` picture (upright, square pixels) fill `to` as `fit` says; exposed
// for tests.
std::string fitFilter(FrameSize from, FrameSize to, Fit fit);

// "1.5 s", as messages give times.
std::string secondsText(double value);

}  // namespace render
