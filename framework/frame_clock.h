// Per-instance time and beat clocks. Pure arithmetic on plain numbers, so every rule is testable
// with exact times.
#pragma once

#include "framework/frame_context.h"

#include <cstdint>

namespace fx {

struct FrameClock {
    double lastClock = 0.0;  // 0: no frame since initGL
    double effectTime = 0.0;
    double beatPosition = 0.0;
    float lastBarPhase = 0.0f;
    double barCount = 0.0;
    bool hostPhaseSeen = false;
    uint64_t frameCount = 0;
};

// Fills time, dt, restart and frameIndex; returns the step in seconds.
double advanceFrameClock(FrameClock& clock, double now, FrameContext& frame);

// Fills bpm and beat from the host's tempo and bar phase.
void advanceBeatClock(FrameClock& clock, float hostBpm, float hostBarPhase, double step, FrameContext& frame);

} // namespace fx
