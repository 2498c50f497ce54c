// Per-instance time and beat clocks. Pure arithmetic on plain numbers, so every rule is testable
// with exact times.
#pragma once

#include "framework/frame_context.h"

#include <cstdint>

namespace fx {

struct FrameClock {
    double lastClock = 0.0;     // start of the previous processed frame; 0: no frame since initGL
    double lastFrameEnd = 0.0;  // end of the previous processed frame; 0: not known
    double effectTime = 0.0;
    double beatPosition = 0.0;
    float lastBarPhase = 0.0f;
    double barCount = 0.0;
    bool hostPhaseSeen = false;
    uint64_t frameCount = 0;
};

// Fills time, dt, restart and frameIndex at the start of a frame; returns the step in seconds. The step is
// measured from the previous frame's start; a restart needs a pause, i.e. a gap over 0.6 s from the previous
// frame's end (a frame that itself took long is no pause).
double advanceFrameClock(FrameClock& clock, double now, FrameContext& frame);

// Notes the end of a processed frame.
void endFrameClock(FrameClock& clock, double now);

// Fills bpm and beat from the host's tempo and bar phase.
void advanceBeatClock(FrameClock& clock, float hostBpm, float hostBarPhase, double step, FrameContext& frame);

} // namespace fx
