// The renderer's CPU-side arithmetic: canvas size from "Quality" and the viewport, and the per-frame
// factors (refresh with the beat flash, pulse envelope, fade, flow amount, grain, flow time).
#include "effect/morvanith_params.h"
#include "effect/paint_frame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

using namespace morvanith;

// Each row gives a quality, a viewport and the expected canvas. The quality rounds to the nearest
// index and is clamped to 0..3, so 0.49 and −2 act as 0, 0.5 as 1, and 7 or 1e20 as 3. That index
// picks the longer side as 640, 960, 1280 or 1920. The shorter side scales with it and rounds to
// nearest, with halves going up, and neither side goes below 16.
TEST(CanvasSize, FollowsQualityAndTheViewport)
{
    struct Case {
        float quality;
        int viewportW, viewportH;
        int w, h;
    };
    // Worked rows: 1366x768 at quality 1 gives 768·960/1366 ≈ 539.7, so 540. 1920x1081 gives
    // 540.5, so 541. 1000x10 at quality 0 gives 6.4, lifted to 16. 800x600 at quality 3 already
    // fits under 1920, so it is kept as is.
    const Case cases[] = {
        {1, 1920, 1080, 960, 540},    {0, 1920, 1080, 640, 360},     {2, 1920, 1080, 1280, 720},
        {3, 3840, 2160, 1920, 1080},  {3, 1920, 1080, 1920, 1080},   {3, 800, 600, 800, 600},
        {0, 1000, 10, 640, 16},       {7, 3840, 2160, 1920, 1080},   {-2, 1920, 1080, 640, 360},
        {1, 1, 1, 16, 16},            {1, 1080, 1920, 540, 960},     {1, 1920, 1081, 960, 541},
        {1, 1366, 768, 960, 540},     {1, 961, 1, 960, 16},          {0.49f, 1920, 1080, 640, 360},
        {0.5f, 1920, 1080, 960, 540}, {2.5f, 3840, 2160, 1920, 1080}, {-0.5f, 1920, 1080, 640, 360},
        {1e20f, 3840, 2160, 1920, 1080}, {0, 8, 4000, 16, 640},
    };
    for (const Case& c : cases) {
        const CanvasSize size = canvasSizeFor(c.quality, c.viewportW, c.viewportH);
        EXPECT_EQ(size.width, c.w) << c.quality << " " << c.viewportW << "x" << c.viewportH;
        EXPECT_EQ(size.height, c.h) << c.quality << " " << c.viewportW << "x" << c.viewportH;
    }
}

// A sweep over every quality index and every pair of lengths, 4·17·17 combinations, checking the
// two size rules against each other rather than against a table.
TEST(CanvasSize, NeverUpscalesAndTheLongerSideIsTheQualitySide)
{
    // The longer side for quality index 0..3, in the same order as the quality values.
    const int sides[] = {640, 960, 1280, 1920};
    // The lengths sit on, just below and just above each quality side and the 16 floor, so an
    // off-by-one in either comparison shows.
    const int lengths[] = {1, 15, 16, 17, 100, 639, 640, 641, 959, 961, 1279, 1281, 1919, 1921, 2560, 4096, 7680};
    for (int q = 0; q < 4; ++q)
        for (int W : lengths)
            for (int H : lengths) {
                const CanvasSize size = canvasSizeFor(static_cast<float>(q), W, H);
                SCOPED_TRACE(::testing::Message() << "quality " << q << ", " << W << "x" << H);
                EXPECT_GE(size.width, 16);
                EXPECT_GE(size.height, 16);
                // A viewport whose longer side already fits is kept unscaled, apart from the 16
                // floor; a canvas is never larger than its viewport.
                if (std::max(W, H) <= sides[q]) {
                    EXPECT_EQ(size.width, std::max(W, 16));
                    EXPECT_EQ(size.height, std::max(H, 16));
                } else {
                    // Otherwise the longer output side is exactly the quality side, and neither
                    // side exceeds the viewport's own, floored at 16.
                    EXPECT_EQ(std::max(size.width, size.height), sides[q]);
                    EXPECT_LE(size.width, std::max(W, 16));
                    EXPECT_LE(size.height, std::max(H, 16));
                }
                // Stops at the first failing combination so one fault does not print over a
                // thousand failures.
                if (HasFailure())
                    return;
            }
}

// Holds the parameter values and the two pieces of state that stepPaintFactors updates through its
// reference arguments. Tests reset flowTime and pulseLevel themselves wherever a case must start
// from zero.
class PaintFactors : public ::testing::Test {
protected:
    PaintFactors()
    {
        // One value per table row in row order, so P can be indexed by the row constants such as
        // kRefresh.
        for (int row = 0; row < kRowCount; ++row)
            P.emplace_back(kParamTable[row].defaultValue);
    }
    // Builds a zeroed frame with only the four inputs these tests vary.
    fx::FrameContext frameWith(float dt, double beat = 0.0, uint64_t frameIndex = 0, float audioLow = 0.0f) const
    {
        fx::FrameContext frame{};
        frame.dt = dt;
        frame.beat = beat;
        frame.frameIndex = frameIndex;
        frame.audioLow = audioLow;
        return frame;
    }
    std::vector<ffgl::RelaxedFloat> P;
    float flowTime = 0.0f;
    float pulseLevel = 0.0f;
};

TEST_F(PaintFactors, TheStepIsLimitedToATenthAndDrivesEveryFactor)
{
    P[kRefresh] = 0.5f;
    P[kFade] = 0.5f;
    P[kFlowEvolve] = 2.0f;
    P[kFlow] = 1.0f;
    // The dt values of 0.25 and 5.0 lie above the 0.1 cap, so every factor should come out as if
    // the step were 0.1.
    for (float dt : {0.0f, 1.0f / 60.0f, 0.05f, 0.1f, 0.25f, 5.0f}) {
        SCOPED_TRACE(dt);
        flowTime = 0.0f;
        pulseLevel = 0.0f;
        const morvanith::PaintFactors f = stepPaintFactors(P, frameWith(dt), flowTime, pulseLevel);
        const double used = std::min(static_cast<double>(dt), 0.1);
        EXPECT_NEAR(f.dt, used, 1e-7);
        // The refresh rate is 40 times the square of Refresh. With Refresh 0.5 this gives 40·0.25
        // = 10 per second, and at dt 0.1 the refresh is 1 − e^−1 ≈ 0.632.
        EXPECT_NEAR(f.refresh, 1.0 - std::exp(-40.0 * 0.25 * used), 1e-6);
        // Fade is linear in its parameter: 6·0.5 = 3 per second.
        EXPECT_NEAR(f.fade, 1.0 - std::exp(-6.0 * 0.5 * used), 1e-6);
        EXPECT_NEAR(flowTime, 2.0 * used, 1e-6);
        // With Flow 1 and no pulse, the flow amount is its base of 0.22, whatever dt is.
        EXPECT_NEAR(f.flowAmount, 0.22, 1e-6);
    }
}

// Even with Reveal Amount at 1, switching reveal off and setting Refresh to 0 must give exactly 0
// on every beat and step.
TEST_F(PaintFactors, RefreshZeroWithRevealOffTakesNothingFromTheInput)
{
    P[kRefresh] = 0.0f;
    P[kBeatReveal] = 0.0f;
    P[kRevealAmount] = 1.0f;
    for (double beat : {0.0, 4.0, 8.0, 10.5})
        for (float dt : {0.0f, 0.016f, 0.1f, 0.5f})
            EXPECT_EQ(stepPaintFactors(P, frameWith(dt, beat), flowTime, pulseLevel).refresh, 0.0f)
                << "beat " << beat << ", dt " << dt;
}

TEST_F(PaintFactors, BeatRevealFlashesAtTheStartOfEachDivision)
{
    struct Case {
        const char* label;
        float reveal;
        double beat;
        float dt;
        float amount;
        float refresh;
        double expected;  // worked out by hand: refresh + (1 − phase)^6 × amount × min(30·dt, 1), at most 1
    };
    // The reveal index picks a division: 1 is 8 beats, 2 is 4, 3 is 2, and 4 or more is 1 beat.
    // The phase is the beat's fractional position within that division. For the "8 Beats" row,
    // beat 3 gives phase 3/8, so the flash is (1 − 0.375)^6·0.6·min(30/60, 1).
    const Case cases[] = {
        {"4 Beats on the beat", 2, 8.0, 1.0f / 60.0f, 0.6f, 0, 0.3},                     // phase 0: 0.6 × 0.5
        {"4 Beats half way", 2, 10.0, 1.0f / 60.0f, 0.6f, 0, 0.0046875},                 // 0.5^6 = 1/64 of 0.3
        {"8 Beats", 1, 3.0, 1.0f / 60.0f, 0.6f, 0, 0.0178813934326171875},               // 0.625^6 × 0.3
        {"2 Beats", 3, 3.0, 1.0f / 60.0f, 0.6f, 0, 0.0046875},                           // phase 0.5
        {"1 Beat", 4, 3.25, 1.0f / 60.0f, 0.6f, 0, 0.0533935546875},                     // 0.75^6 × 0.3
        {"index 5 behaves as 1 Beat", 5, 3.25, 1.0f / 60.0f, 0.6f, 0, 0.0533935546875},
        {"index 9 behaves as 1 Beat", 9, 3.6, 1.0f / 60.0f, 0.6f, 0, 0.0012288},         // 0.4^6 × 0.3
        {"the stored option rounds", 1.6f, 10.0, 1.0f / 60.0f, 0.6f, 0, 0.0046875},      // 4 Beats, phase 0.5
        {"negative beat", 2, -3.0, 1.0f / 60.0f, 0.6f, 0, 0.0533935546875},              // -0.75 wraps to 0.25
        {"negative whole bar", 2, -8.0, 1.0f / 60.0f, 0.6f, 0, 0.3},                     // phase 0
        {"below 30 fps the flash is whole", 2, 8.0, 0.05f, 0.6f, 0, 0.6},
        {"a 0.25 s frame weighs as 0.1 s", 2, 9.0, 0.25f, 0.6f, 0, 0.106787109375},      // 0.75^6 × 0.6
        {"refresh and flash add up to at most 1", 2, 8.0, 0.1f, 1.0f, 0.5f, 1.0},        // 0.632 + 1
        {"no amount, no flash", 2, 8.0, 0.1f, 0.0f, 0.3f, 0.30232367392896},             // 1 − e^-0.36
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        P[kBeatReveal] = c.reveal;
        P[kRevealAmount] = c.amount;
        P[kRefresh] = c.refresh;
        // Each case overwrites all three parameters, so no case depends on the one before it.
        const morvanith::PaintFactors f = stepPaintFactors(P, frameWith(c.dt, c.beat), flowTime, pulseLevel);
        EXPECT_NEAR(f.refresh, c.expected, 1e-6);
    }

    // The two telling frames side by side: on the beat 0.6 × 30/60, half way 1/64 of it.
    P[kBeatReveal] = 2;
    P[kRevealAmount] = 0.6f;
    P[kRefresh] = 0;
    // Beat 8 starts a four-beat division, while beat 10 is half way through it.
    const float onBeat = stepPaintFactors(P, frameWith(1.0f / 60.0f, 8.0), flowTime, pulseLevel).refresh;
    const float halfWay = stepPaintFactors(P, frameWith(1.0f / 60.0f, 10.0), flowTime, pulseLevel).refresh;
    EXPECT_NEAR(onBeat, 0.3, 1e-6);
    // 0.5^6 = 1/64, so the half-way flash is exactly one sixty-fourth of the on-beat flash.
    EXPECT_NEAR(halfWay * 64.0, onBeat, 1e-6);
}

TEST_F(PaintFactors, PulseJumpsUpAndDecaysWithAFifthOfASecond)
{
    struct Frame {
        float audioFlow;
        float audioLow;
        float dt;
    };
    // Each frame feeds the level left by the previous one, so the order of these rows matters.
    const Frame frames[] = {
        {2.0f, 0.5f, 0.1f},   // target 1: jumps up at once
        {2.0f, 0.25f, 0.1f},  // the decayed level is still above the new target
        {2.0f, 0.05f, 0.1f},
        {2.0f, 3.0f, 0.1f},   // a level of 1 or more is the full "Audio Flow"
        {1.0f, 1.0f, 0.02f},
        {0.0f, 1.0f, 0.1f},   // no "Audio Flow": only decay
        {0.0f, 1.0f, 0.25f},  // decays as a 0.1 s step
        {0.5f, 0.0f, 0.0f},   // a zero step holds the level
    };
    // Flow 0.8 scales the flow amount, so the check at the end of each frame also covers that
    // product.
    P[kFlow] = 0.8f;
    float expected = 0.0f;
    for (const Frame& fr : frames) {
        P[kAudioFlow] = fr.audioFlow;
        const morvanith::PaintFactors f = stepPaintFactors(P, frameWith(fr.dt, 0.0, 0, fr.audioLow), flowTime, pulseLevel);
        // This mirrors the model under test. The step is capped at 0.1, the level decays by
        // e^(−5·dt), and it is then raised to the target. For example, frame 2 gives 1·e^−0.5 ≈
        // 0.607, which is above 2·0.25 = 0.5, so the decay wins.
        const float dt = std::min(fr.dt, 0.1f);
        const float target = fr.audioFlow <= 0.0f ? 0.0f : fr.audioFlow * std::min(fr.audioLow, 1.0f);
        expected = std::max(expected * std::exp(-5.0f * dt), target);
        EXPECT_FLOAT_EQ(pulseLevel, expected) << fr.audioFlow << " " << fr.audioLow << " " << fr.dt;
        // The flow amount is 0.22·Flow·(1 + 2.5·level): at level 1 and Flow 0.8 that is 0.616.
        EXPECT_NEAR(f.flowAmount, 0.22 * 0.8 * (1.0 + 2.5 * expected), 1e-6);
    }

    // One second of 60 frames after "Audio Flow" goes back to 0: about 0.7 % is left.
    pulseLevel = 1.0f;
    P[kAudioFlow] = 0.0f;
    for (int i = 0; i < 60; ++i)
        stepPaintFactors(P, frameWith(1.0f / 60.0f, 0.0, 0, 1.0f), flowTime, pulseLevel);
    EXPECT_NEAR(pulseLevel, std::exp(-5.0), 1e-5);
    EXPECT_NEAR(pulseLevel, 0.0067, 0.0001);
}

TEST_F(PaintFactors, GrainOffsetRepeatsEvery251Frames)
{
    // 2^53 + 1 and the largest uint64 cannot be held exactly as a double, so the remainder must be
    // taken on the integer before any conversion.
    const uint64_t indices[] = {0, 1, 250, 251, 252, 502, 1000, (uint64_t{1} << 53) + 1,
                                std::numeric_limits<uint64_t>::max()};
    for (uint64_t index : indices) {
        const morvanith::PaintFactors f = stepPaintFactors(P, frameWith(0.016f, 0.0, index), flowTime, pulseLevel);
        // The offset is (index mod 251)·7.31 in float, compared exactly.
        EXPECT_EQ(f.grainOffset, static_cast<float>(index % 251) * 7.31f) << index;
    }
    EXPECT_EQ(stepPaintFactors(P, frameWith(0.016f, 0.0, 251), flowTime, pulseLevel).grainOffset, 0.0f);
    EXPECT_EQ(stepPaintFactors(P, frameWith(0.016f, 0.0, 252), flowTime, pulseLevel).grainOffset, 7.31f);
}

TEST_F(PaintFactors, FlowTimeStaysBelow4096AndWraps)
{
    struct Case {
        float start;
        float evolve;
        float dt;
    };
    // Each case runs one step from a given start.
    const Case cases[] = {
        {0.0f, 0.25f, 1.0f / 60.0f},
        {4095.99f, 2.0f, 0.1f},
        {4000.0f, 2.0f, 0.25f},
        {std::nextafter(4096.0f, 0.0f), 0.001f, 0.1f},  // the sum rounds to 4096 itself
        {4095.9f, 1.0f, 0.1f},                          // lands on 4096 within float precision
    };
    for (const Case& c : cases) {
        flowTime = c.start;
        P[kFlowEvolve] = c.evolve;
        stepPaintFactors(P, frameWith(c.dt), flowTime, pulseLevel);
        // The sum is formed in float, as the code under test does. A sum that rounds to 4096
        // itself must then wrap to 0 and never be stored as 4096.
        const float sum = c.start + c.evolve * std::min(c.dt, 0.1f);
        EXPECT_EQ(flowTime, std::fmod(sum, 4096.0f)) << c.start;
        EXPECT_GE(flowTime, 0.0f);
        EXPECT_LT(flowTime, 4096.0f);
    }

    // 30000 steps of 2·0.1 advance the time by 6000 in total, which passes 4096 exactly once.
    flowTime = 0.0f;
    P[kFlowEvolve] = 2.0f;
    int wraps = 0;
    for (int i = 0; i < 30000; ++i) {
        const float before = flowTime;
        stepPaintFactors(P, frameWith(0.1f), flowTime, pulseLevel);
        ASSERT_GE(flowTime, 0.0f) << i;
        ASSERT_LT(flowTime, 4096.0f) << i;
        // A drop in flowTime can only come from a wrap, so counting drops counts wraps.
        wraps += flowTime < before;
    }
    EXPECT_EQ(wraps, 1);
}

} // namespace
