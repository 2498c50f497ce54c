// The per-frame factors the renderer derives from the host's clocks, beat and audio, read back from the
// flow program's uniforms after real frames.

#include "case_name.h"
#include "expected_uniforms.h"
#include "manual_clock.h"
#include "paint_fixture.h"

#include <cmath>

namespace painttest {
namespace {

using namespace morvanith;

// Fixture with a flat 16 × 16 input and target, so only clocks, beat and audio vary between
// frames.
class FrameFactors : public PaintEffectTest {
protected:
    void SetUp() override {
        PaintEffectTest::SetUp();
        // Stops if the base setup failed fatally, so no textures are requested on top of a failed
        // setup.
        if (HasFatalFailure()) return;
        in = &input(16, 16, flatPicture(16, 16, {90, 120, 150, 255}));
        out = &target(16, 16);
    }
    // One frame `seconds` after the previous one, drawn from the fixture's input into its target.
    FFUInt32 frame(const PaintInstance& paint, double seconds) const { return paint.frameAfter(seconds, *in, *out); }

    // Set in SetUp from the fixture's input and target; null until then.
    const ffglhost::InputTexture* in = nullptr;
    const ffglhost::HostFramebuffer* out = nullptr;
};

// "Beat Reveal": the host's bar phase sets the beat ((bar phase + bars) × 4), the division sets the phase of
// the flash, and the flash is weighted by min(30·dt, 1).
struct RevealCase {
    const char* name;
    float reveal;                      // "Beat Reveal" index
    std::vector<float> barPhases;      // one per frame; each move of the phase sets the beat
    double step;                       // seconds between frames
    double expectedFlash;              // on the last frame, with "Reveal Amount" 0.6 and "Refresh" 0
};

// Lets gtest print a failing case by its name.
std::ostream& operator<<(std::ostream& out, const RevealCase& c) { return out << c.name; }

// 0.5, 0 (new bar), 0.5, 0 (new bar): beat 8; then 0.5: beat 10; then 0.625: beat 10.5.
const std::vector<float> kToBeat8 = {0.5f, 0.0f, 0.5f, 0.0f};
const std::vector<float> kToBeat10 = {0.5f, 0.0f, 0.5f, 0.0f, 0.5f};
const std::vector<float> kToBeat10AndAHalf = {0.5f, 0.0f, 0.5f, 0.0f, 0.625f};

// At 0.25 s steps the min(30·dt, 1) weight is 1, so a flash on the beat is the full Reveal Amount
// 0.6. The 60 fps case instead expects 0.6 × 30 × dt, with dt taken as a float, because there the
// weight is below 1.
const RevealCase kRevealCases[] = {
    {"4 Beats on beat 8", 2.0f, kToBeat8, 0.25, 0.6},
    {"4 Beats on beat 10", 2.0f, kToBeat10, 0.25, 0.6 / 64.0},
    {"4 Beats on beat 8 at 60 fps", 2.0f, kToBeat8, 1.0 / 60.0, 0.6 * 30.0 * double(float(1.0 / 60.0))},
    {"8 Beats on beat 10", 1.0f, kToBeat10, 0.25, 0.6 * std::pow(1.0 - 0.25, 6.0)},
    {"2 Beats on beat 10.5", 3.0f, kToBeat10AndAHalf, 0.25, 0.6 * std::pow(1.0 - 0.25, 6.0)},
    {"1 Beat on beat 10.5", 4.0f, kToBeat10AndAHalf, 0.25, 0.6 / 64.0},
    // Indexes past the list behave as its last entry, "1 Beat".
    {"index 5 on beat 10.5", 5.0f, kToBeat10AndAHalf, 0.25, 0.6 / 64.0},
    {"index 40 on beat 10.5", 40.0f, kToBeat10AndAHalf, 0.25, 0.6 / 64.0},
    {"Off on beat 8", 0.0f, kToBeat8, 0.25, 0.0},
};

// Parameterised over divisions and bar-phase sequences, reusing the fixture's input and target.
class BeatReveal : public FrameFactors, public ::testing::WithParamInterface<RevealCase> {};

TEST_P(BeatReveal, AddsItsFlashToTheRefresh) {
    const RevealCase& c = GetParam();
    PaintInstance paint = instance(16, 16);
    paint.apply(stillParameters().with({{kBeatReveal, c.reveal}, {kRevealAmount, 0.6f}}));
    ASSERT_EQ(frame(paint, 0.0), ffgl::kSuccess);
    // Each phase is set before its frame, so every frame sees one move of the bar phase. With
    // Refresh 0, the refresh uniform carries only the flash.
    for (float phase : c.barPhases) {
        ASSERT_EQ(paint.setBeat(120.0f, phase), ffgl::kSuccess);
        ASSERT_EQ(frame(paint, c.step), ffgl::kSuccess);
    }
    EXPECT_NEAR(paint.view().flowUniforms().refresh, c.expectedFlash, 1e-6) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Divisions, BeatReveal, ::testing::ValuesIn(kRevealCases),
                         [](const auto& info) { return caseName(info.param.name); });

// With audio flow on, the envelope reaches its target in the first frame. With audio off, it
// decays frame by frame, and expectedFlowUniforms, advanced through `state`, gives the expected
// level and flowAmount after each frame.
TEST_F(FrameFactors, AudioPulseJumpsUpAndDecaysWithATimeConstantOfAFifthOfASecond) {
    PaintInstance paint = instance(16, 16);
    const ParameterSet loud = stillParameters().with({{kFlow, 0.5f}, {kAudioFlow, 2.0f}});
    paint.apply(loud);
    paint.setLowAudio(0.25f);  // low level 2 × 0.25 = 0.5, so the pulse target is 2 × 0.5 = 1
    ASSERT_EQ(frame(paint, 0.0), ffgl::kSuccess);
    EXPECT_FLOAT_EQ(paint.view().pulseLevel(), 1.0f) << "the envelope jumps to its target at once";
    EXPECT_NEAR(paint.view().flowUniforms().flowAmount, 0.22 * 0.5 * (1.0 + 2.5), 1e-6);

    paint.set(kAudioFlow, 0.0f);
    paint.setLowAudio(0.0f);
    // Seeded to match the renderer after the loud frame, with a pulse level of 1, so the model's
    // envelope follows the same path.
    RunningState state{0.0f, 1.0f};
    FrameFacts facts;
    facts.canvasWidth = facts.canvasHeight = 16;
    for (int step = 1; step <= 10; ++step) {
        const int64_t previous = ManualClock::nowNanoseconds();
        ASSERT_EQ(frame(paint, 0.1), ffgl::kSuccess);
        facts.dt = driverStep(previous, ManualClock::nowNanoseconds());
        facts.frameIndex = uint64_t(step);
        // The parameters as now set: the loud set with Audio Flow 0.
        const FlowUniforms want = expectedFlowUniforms(loud.with({{kAudioFlow, 0.0f}}), facts, state);
        EXPECT_NEAR(paint.view().pulseLevel(), state.pulseLevel, 1e-6) << "after " << step << " frames of 0.1 s";
        EXPECT_NEAR(paint.view().flowUniforms().flowAmount, want.flowAmount, 1e-6) << "after " << step << " frames";
    }
    // Ten frames of 0.1 s with a 0.2 s time constant: exp(−1 / 0.2) = exp(−5) ≈ 0.0067.
    EXPECT_NEAR(paint.view().pulseLevel(), std::exp(-5.0), 1e-6) << "about 0.7 % after one second";
}

// The expected offsets are the frame index modulo 251 times 7.31. Only indexes 0, 1, 250, 251 and
// 252 are checked, since those show both the step and the wrap.
TEST_F(FrameFactors, GrainOffsetRepeatsEvery251Frames) {
    PaintInstance paint = instance(16, 16);
    paint.apply(stillParameters().with({{kBristle, 0.3f}}));
    const std::pair<uint64_t, float> expected[] = {{0, 0.0f}, {1, 7.31f}, {250, 250 * 7.31f}, {251, 0.0f}, {252, 7.31f}};
    size_t next = 0;
    for (uint64_t index = 0; index <= 252; ++index) {
        ASSERT_EQ(frame(paint, 1.0 / 60.0), ffgl::kSuccess);
        // `next` advances only on a match, so `expected` must list indexes in increasing order.
        if (next < std::size(expected) && expected[next].first == index) {
            EXPECT_FLOAT_EQ(paint.view().flowUniforms().grainOffset, expected[next].second) << "frame index " << index;
            ++next;
        }
    }
}

// Mirrors the renderer's flow time: add 1.7 × dt each frame and wrap at 4096. dt comes from
// driverStep, so limited steps enter as used.
TEST_F(FrameFactors, FlowTimeAdvancesByFlowEvolveTimesTheLimitedStep) {
    PaintInstance paint = instance(16, 16);
    paint.apply(stillParameters().with({{kFlowEvolve, 1.7f}}));
    ASSERT_EQ(frame(paint, 0.0), ffgl::kSuccess);
    const double steps[] = {0.02, 0.25, 0.0, 0.5, 1.0 / 60.0};  // 0.25 and 0.5 are used as 0.1
    float flowTime = 0.0f;
    for (double step : steps) {
        const int64_t previous = ManualClock::nowNanoseconds();
        ASSERT_EQ(frame(paint, step), ffgl::kSuccess);
        const float dt = driverStep(previous, ManualClock::nowNanoseconds());
        // Accumulated in float, so the result can be compared within EXPECT_FLOAT_EQ's few-ulp
        // tolerance.
        flowTime = std::fmod(flowTime + 1.7f * dt, 4096.0f);
        const FlowUniforms got = paint.view().flowUniforms();
        EXPECT_FLOAT_EQ(got.dt, dt) << "step " << step;
        EXPECT_FLOAT_EQ(got.flowTime, flowTime) << "step " << step;
    }
}

}  // namespace
}  // namespace painttest
