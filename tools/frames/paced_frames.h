// Frames sent a fixed wall-clock interval apart, so that an effect timed by its own monotonic clock still
// sees the same time steps on every run: a plug-in that limits its step (Morvanith to 0.1 s, restarting
// only after a gap above 0.6 s) then takes exactly its limit on every frame after the first.
#pragma once

#include "ffglhost/host_framebuffer.h"
#include "ffglhost/host_textures.h"
#include "ffglhost/plugin_library.h"

#include <cstdint>
#include <functional>

namespace frames {

struct Pacing {
    double interval = 0.3;  // seconds from one frame's start to the next
    // Gaps the host may measure between frame starts and still count the run as paced; a busy machine can
    // push a gap past the plug-in's limits, and then the frames would differ from run to run.
    double earliest = 0.15;
    double latest = 0.55;
};

struct PacedFrame {
    int index = 0;
    double gap = 0.0;  // seconds since the previous frame's start; 0 for the first
    FFUInt32 result = 0;
};

// Sends `count` frames of `input` into `output`, handing each to `onFrame` once drawn. Returns false, after
// the frame concerned, when a gap fell outside the pacing's window.
bool sendPacedFrames(const ffglhost::PluginLibrary& plugin, FFInstanceID instance,
                     const ffglhost::InputTexture& input, const ffglhost::HostFramebuffer& output, int count,
                     const Pacing& pacing, const std::function<void(const PacedFrame&)>& onFrame);

} // namespace frames
