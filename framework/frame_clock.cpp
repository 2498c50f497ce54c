#include "framework/frame_clock.h"

#include <cmath>

namespace fx {
namespace {
constexpr double kMaxStep = 0.1;      // no frame advances effect time by more
constexpr double kRestartGap = 0.6;   // a longer pause restarts the effect
constexpr float kDefaultTempo = 120.0f;
} // namespace

double advanceFrameClock(FrameClock& clock, double now, FrameContext& frame)
{
    double step = 0.0;
    if (!std::isfinite(now)) {
        // No usable reading: this frame takes no step, and the next good reading measures its gap
        // from the last good one. A NaN step would leave effect time NaN for good.
        frame.restart = !(clock.lastClock > 0.0);
        now = clock.lastClock;
    } else if (clock.lastClock > 0.0) {
        const double gap = now - clock.lastClock;
        const double pause = clock.lastFrameEnd > 0.0 ? now - clock.lastFrameEnd : gap;
        if (pause > kRestartGap) {
            frame.restart = true;
            step = kMaxStep;
        } else {
            frame.restart = false;
            step = gap <= 0.0 ? 0.0 : (gap >= kMaxStep ? kMaxStep : gap);
        }
    } else {
        frame.restart = true;
        clock.lastFrameEnd = 0.0;
    }
    clock.lastClock = now;
    frame.frameIndex = clock.frameCount++;
    clock.effectTime += step;
    frame.time = clock.effectTime;
    frame.dt = static_cast<float>(step);
    return step;
}

void endFrameClock(FrameClock& clock, double now)
{
    if (std::isfinite(now) && clock.lastClock > 0.0)
        clock.lastFrameEnd = now;
}

void advanceBeatClock(FrameClock& clock, float hostBpm, float hostBarPhase, double step, FrameContext& frame)
{
    // A tempo of 1000 or more is taken as garbage from the host, not as a very fast song.
    const bool usable = std::isfinite(hostBpm) && hostBpm > 1.0f && hostBpm < 1000.0f;
    const float tempo = usable ? hostBpm : kDefaultTempo;
    frame.bpm = tempo;

    if (std::isfinite(hostBarPhase) && std::fabs(hostBarPhase - clock.lastBarPhase) > 1e-6f) {
        if (hostBarPhase < clock.lastBarPhase - 0.5f)
            clock.barCount += 1.0;
        clock.hostPhaseSeen = true;
        clock.lastBarPhase = hostBarPhase;
        clock.beatPosition = (static_cast<double>(hostBarPhase) + clock.barCount) * 4.0;
    } else if (!clock.hostPhaseSeen) {
        clock.beatPosition += static_cast<double>(tempo) * step / 60.0;
    }
    frame.beat = clock.beatPosition;
}

} // namespace fx
