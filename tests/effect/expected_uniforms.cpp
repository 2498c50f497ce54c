/*
 * Derives on the CPU the uniform values each frame must leave in the flow and look programs, and
 * compares measured uniforms against them one component at a time. expectedFlowUniforms advances
 * the caller's RunningState (flow time and pulse level) by one frame, so it must be called once
 * per rendered frame, in frame order, with the same state object; expectedLookUniforms keeps no
 * state. Both uniformsMatch overloads pass every component through a ComponentCheck, which gathers
 * all mismatches into one failure message instead of stopping at the first.
 */
#include "expected_uniforms.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace painttest {

using namespace morvanith;

namespace {

// Rounds half away from zero, e.g. 2.5 gives 3 and -2.5 gives -3, so a float parameter selects the
// nearest list index.
int roundIndex(float v) { return v >= 0.0f ? int(v + 0.5f) : int(v - 0.5f); }

// An extra refresh burst that peaks at the start of each reveal period and falls off as (1 −
// phase)^6; e.g. index 2 means 4 beats a period, so beat 5 gives phase 0.25 and a flash of 0.75^6
// ≈ 0.178 times Reveal Amount.
float beatFlash(const ParameterSet& p, double beat, float dt) {
    const int reveal = roundIndex(p[kBeatReveal]);
    // An index of zero or below turns the reveal off.
    if (reveal <= 0) return 0.0f;
    const double beatsPerReveal[] = {8.0, 4.0, 2.0, 1.0};
    // Indexes past "1 Beat" behave as "1 Beat".
    const double beats = beatsPerReveal[std::min(reveal, 4) - 1];
    double phase = std::fmod(beat / beats, 1.0);
    float flash = std::pow(1.0f - float(phase), 6.0f) * p[kRevealAmount];
    // Below dt = 1/30 s the flash is scaled by 30·dt, so at 60 frames a second it is halved and
    // its share per second stays about the same.
    if (30.0f * dt < 1.0f) flash *= 30.0f * dt;
    return flash;
}

}  // namespace

FlowUniforms expectedFlowUniforms(const ParameterSet& p, const FrameFacts& frame, RunningState& state) {
    // The step is capped at 0.1 s, so a driver dt of 0.7 becomes 0.1 both here and in u.dt.
    const float dt = std::min(frame.dt, 0.1f);
    // Flow time accumulates Flow Evolve per second and wraps at 4096.
    state.flowTime = std::fmod(state.flowTime + p[kFlowEvolve] * dt, 4096.0f);
    // E.g. Refresh 0.2 and dt 0.1 give 1 − exp(−0.16) ≈ 0.148; the beat flash is then added and
    // the sum clamped to 1.
    float refresh = 1.0f - std::exp(-40.0f * p[kRefresh] * p[kRefresh] * dt);
    refresh = std::min(refresh + beatFlash(p, frame.beat, dt), 1.0f);
    float target = 0.0f;
    if (p[kAudioFlow] > 0.0f) target = p[kAudioFlow] * std::min(frame.audioLow, 1.0f);
    // The pulse jumps straight up to the audio target and otherwise decays by exp(−5·dt) each
    // frame; audioLow counts at most 1.
    state.pulseLevel = std::max(state.pulseLevel * std::exp(-5.0f * dt), target);
    const float fade = 1.0f - std::exp(-6.0f * p[kFade] * dt);

    FlowUniforms u;
    u.maxU = frame.maxU;
    u.maxV = frame.maxV;
    u.restart = frame.restart ? 1.0f : 0.0f;
    u.dt = dt;
    u.flowAmount = 0.22f * p[kFlow] * (1.0f + 2.5f * state.pulseLevel);
    u.flowScale = p[kFlowScale];
    u.flowTime = state.flowTime;
    u.edgeFollow = p[kEdgeFollow];
    u.driftX = p[kDriftX];
    u.driftY = p[kDriftY];
    u.minusZoom = -p[kZoom];
    u.rotate = p[kRotate];
    u.refresh = refresh;
    u.detailKeep = p[kDetailKeep];
    u.smear = p[kSmear];
    u.fade = fade;
    u.bristle = p[kBristle];
    // Cycles every 251 frames.
    u.grainOffset = float(frame.frameIndex % 251u) * 7.31f;
    u.width = float(frame.canvasWidth);
    u.height = float(frame.canvasHeight);
    return u;
}

LookUniforms expectedLookUniforms(const ParameterSet& p, const FrameFacts& frame) {
    LookUniforms u;
    u.maxU = frame.maxU;
    u.maxV = frame.maxV;
    u.dryWet = p[kDryWet];
    u.opacity = p[kFxOpacity];
    u.impasto = p[kImpasto];
    u.saturation = p[kSaturation];
    u.contrast = p[kContrast];
    u.width = float(frame.canvasWidth);
    u.height = float(frame.canvasHeight);
    return u;
}

namespace {

class ComponentCheck {
public:
    explicit ComponentCheck(double relative) : relative_(relative) {}
    void operator()(const char* name, float got, float want) {
        // Relative tolerance with a floor of `relative` in absolute terms: an expected 0.5 allows
        // 1e-6, an expected 1000 allows 1e-3.
        if (std::fabs(double(got) - double(want)) <= relative_ * std::max(1.0, std::fabs(double(want)))) return;
        failed_ = true;
        report_ << "\n  " << name << ": " << got << ", expected " << want;
    }
    ::testing::AssertionResult result() const {
        if (!failed_) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "uniforms differ:" << report_.str();
    }

private:
    double relative_;
    bool failed_ = false;
    std::ostringstream report_;
};

}  // namespace

::testing::AssertionResult uniformsMatch(const FlowUniforms& got, const FlowUniforms& want, double relative) {
    ComponentCheck check(relative);
    check("uSrcP.x", got.maxU, want.maxU);
    check("uSrcP.y", got.maxV, want.maxV);
    check("uSrcP.z (restart)", got.restart, want.restart);
    check("uSrcP.w (dt)", got.dt, want.dt);
    check("uFlow.x (flow amount)", got.flowAmount, want.flowAmount);
    check("uFlow.y (flow scale)", got.flowScale, want.flowScale);
    check("uFlow.z (flow time)", got.flowTime, want.flowTime);
    check("uFlow.w (edge follow)", got.edgeFollow, want.edgeFollow);
    check("uMove.x", got.driftX, want.driftX);
    check("uMove.y", got.driftY, want.driftY);
    check("uMove.z (minus zoom)", got.minusZoom, want.minusZoom);
    check("uMove.w", got.rotate, want.rotate);
    check("uPaint.x (refresh)", got.refresh, want.refresh);
    check("uPaint.y (detail keep)", got.detailKeep, want.detailKeep);
    check("uPaint.z (smear)", got.smear, want.smear);
    check("uPaint.w (fade)", got.fade, want.fade);
    check("uMisc.x (bristle)", got.bristle, want.bristle);
    check("uMisc.y (grain offset)", got.grainOffset, want.grainOffset);
    check("uRes.x", got.width, want.width);
    check("uRes.y", got.height, want.height);
    return check.result();
}

::testing::AssertionResult uniformsMatch(const LookUniforms& got, const LookUniforms& want, double relative) {
    ComponentCheck check(relative);
    check("uSrcP.x", got.maxU, want.maxU);
    check("uSrcP.y", got.maxV, want.maxV);
    check("uSrcP.z (dry wet)", got.dryWet, want.dryWet);
    check("uSrcP.w (opacity)", got.opacity, want.opacity);
    check("uLook.x (impasto)", got.impasto, want.impasto);
    check("uLook.y (saturation)", got.saturation, want.saturation);
    check("uLook.z (contrast)", got.contrast, want.contrast);
    check("uRes.x", got.width, want.width);
    check("uRes.y", got.height, want.height);
    return check.result();
}

}  // namespace painttest
