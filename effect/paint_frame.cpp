/*
 * Per-frame CPU arithmetic: canvasSizeFor turns Quality and the viewport into a canvas size.
 * stepPaintFactors turns the parameters and frame timing into the factors both passes use, and it
 * also advances the flow time and pulse level that the caller owns.
 */
#include "effect/paint_frame.h"

#include "effect/morvanith_params.h"

#include <algorithm>
#include <cmath>

namespace morvanith {
namespace {

constexpr int kCanvasSides[] = {640, 960, 1280, 1920};
constexpr int kBeatsPerReveal[] = {8, 4, 2, 1};  // "8 Beats" .. "1 Beat"
constexpr int kMinCanvasSide = 16;

int nearestInt(float v) { return static_cast<int>(std::lround(v)); }

float beatFlash(int reveal, double beat, float amount, float dt)
{
    // An index past the list behaves as its last entry, as "Quality" does.
    const int beats = kBeatsPerReveal[std::min(reveal, 4) - 1];
    double phase = std::fmod(beat / beats, 1.0);
    if (phase < 0.0)
        phase += 1.0;  // a host sending a negative bar phase still gets a phase in [0, 1)
    const float rest = 1.0f - static_cast<float>(phase);
    float flash = std::pow(rest, 6.0f) * amount;
    if (30.0f * dt < 1.0f)
        flash *= 30.0f * dt;
    return flash;
}

} // namespace

CanvasSize canvasSizeFor(float quality, int viewportWidth, int viewportHeight)
{
    const int q = roundToIndex(quality);
    const int side = kCanvasSides[std::clamp(q, 0, 3)];
    // Example: side 960 on an 800x600 viewport gives a scale of 1.2, which is capped to 1 and
    // keeps 800x600. A 0x0 viewport gives an infinite scale, also capped to 1, and ends as 16x16.
    const float scale = std::min(static_cast<float>(side) / static_cast<float>(std::max(viewportWidth, viewportHeight)),
                                 1.0f);
    return CanvasSize{std::max(nearestInt(static_cast<float>(viewportWidth) * scale), kMinCanvasSide),
                      std::max(nearestInt(static_cast<float>(viewportHeight) * scale), kMinCanvasSide)};
}

PaintFactors stepPaintFactors(const std::vector<ffgl::RelaxedFloat>& P, const fx::FrameContext& frame,
                              float& flowTime, float& pulseLevel)
{
    PaintFactors f{};
    f.dt = std::min(frame.dt, 0.1f);
    flowTime = std::fmod(flowTime + P[kFlowEvolve] * f.dt, 4096.0f);

    const float refresh = P[kRefresh];
    // Frame-rate independent: Refresh 0.12 at dt 1/60 gives 1-exp(-0.0096), which is about 0.0096.
    f.refresh = 1.0f - std::exp(-40.0f * refresh * refresh * f.dt);
    const int reveal = roundToIndex(P[kBeatReveal]);
    if (reveal > 0)
        f.refresh = std::min(f.refresh + beatFlash(reveal, frame.beat, P[kRevealAmount], f.dt), 1.0f);

    const float audioFlow = P[kAudioFlow];
    float target = 0.0f;
    if (audioFlow > 0.0f)
        target = frame.audioLow < 1.0f ? audioFlow * frame.audioLow : audioFlow;
    // The pulse jumps straight up to the audio target and otherwise decays by exp(-5·dt) each
    // frame.
    pulseLevel = std::max(pulseLevel * std::exp(-5.0f * f.dt), target);

    f.fade = 1.0f - std::exp(-6.0f * P[kFade] * f.dt);
    f.flowAmount = 0.22f * P[kFlow] * (1.0f + 2.5f * pulseLevel);
    f.grainOffset = static_cast<float>(frame.frameIndex % 251) * 7.31f;
    return f;
}

} // namespace morvanith
