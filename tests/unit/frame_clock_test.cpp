// The time and beat clocks of the frame driver, fed with exact clock readings.
#include "framework/frame_clock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

fx::FrameContext blankFrame()
{
    fx::FrameContext frame{};
    frame.bpm = 120.0f;
    return frame;
}

// The driver reads whole nanoseconds and divides by 1e9; readings here are made the same way.
double seconds(int64_t nanoseconds) { return static_cast<double>(nanoseconds) / 1e9; }

// Drives one clock through eleven readings whose gaps are chosen around two limits. A step is
// capped at 0.1 s, so the 0.5 s and exactly 0.1 s gaps both give 0.1. A gap above 0.6 s also sets
// restart: 600'000'001 ns restarts, while 590'000'000 ns and 500'000'000 ns do not. A repeated or
// earlier reading gives a zero step, and the next step is measured from that earlier reading.
TEST(FrameClock, StepsRestartsAndFrameIndicesFollowTheGapsBetweenFrames)
{
    struct Frame {
        const char* label;
        int64_t nowNs;
        bool restart;
        double step;  // expected, seconds
    };
    // Seconds in the billions of nanoseconds lose low bits as doubles, so each expected step is
    // computed with the same seconds() subtraction the clock performs rather than typed as a
    // literal.
    const int64_t t0 = 5'000'000'000;  // a machine that has been up a while
    // Whole nanoseconds, rounded up from 1/60 s, so two such frames are 33'333'334 ns apart.
    const int64_t sixtieth = 16'666'667;
    const std::vector<Frame> frames = {
        {"first frame", t0, true, 0.0},
        {"1/60 s later", t0 + sixtieth, false, seconds(t0 + sixtieth) - seconds(t0)},
        {"1/60 s later again", t0 + 2 * sixtieth, false, seconds(t0 + 2 * sixtieth) - seconds(t0 + sixtieth)},
        {"0.5 s gap: limited, no restart", t0 + 2 * sixtieth + 500'000'000, false, 0.1},
        {"0.7 s gap: limited, restart", t0 + 2 * sixtieth + 1'200'000'000, true, 0.1},
        {"same instant", t0 + 2 * sixtieth + 1'200'000'000, false, 0.0},
        {"clock went backwards", t0 + 2 * sixtieth + 1'100'000'000, false, 0.0},
        {"0.05 s", t0 + 2 * sixtieth + 1'150'000'000, false, seconds(t0 + 2 * sixtieth + 1'150'000'000)
                                                              - seconds(t0 + 2 * sixtieth + 1'100'000'000)},
        {"exactly 0.1 s", t0 + 2 * sixtieth + 1'250'000'000, false, 0.1},
        {"0.6 s and a bit: restart", t0 + 2 * sixtieth + 1'850'000'001, true, 0.1},
        {"0.59 s: no restart", t0 + 2 * sixtieth + 2'440'000'001, false, 0.1},
    };
    fx::FrameClock clock;
    double time = 0.0;
    // Every call counts as a frame, including the zero steps from repeated or earlier readings, so
    // the index always equals the row number.
    for (size_t i = 0; i < frames.size(); ++i) {
        const Frame& f = frames[i];
        SCOPED_TRACE(f.label);
        fx::FrameContext frame = blankFrame();
        const double step = fx::advanceFrameClock(clock, seconds(f.nowNs), frame);
        // The expected time is the running sum of expected steps. A restart frame still adds its
        // limited 0.1 s; it does not reset the time.
        time += f.step;
        EXPECT_EQ(frame.restart, f.restart);
        // The tolerance can be this tight because the expected step went through the same double
        // conversion.
        EXPECT_NEAR(step, f.step, 1e-12);
        EXPECT_EQ(frame.dt, static_cast<float>(step)) << "dt is the step as a 32-bit float";
        // Time accumulates in double over many steps, so it gets a looser tolerance than a single
        // step.
        EXPECT_NEAR(frame.time, time, 1e-9);
        EXPECT_EQ(frame.frameIndex, i);
        EXPECT_EQ(clock.frameCount, i + 1);
    }
    // The 1/60 s frames carry 1/60 s as a float.
    fx::FrameClock fresh;
    fx::FrameContext frame = blankFrame();
    fx::advanceFrameClock(fresh, seconds(t0), frame);
    fx::advanceFrameClock(fresh, seconds(t0 + sixtieth), frame);
    // The double difference of two large second values is not exactly 1/60, so this compares
    // within float ulps instead of exactly.
    EXPECT_FLOAT_EQ(frame.dt, 1.0f / 60.0f);
}

// A pause is time in which the host did not call: a frame that itself takes long (a slow renderer) is none,
// however far apart the frames start. The step still runs from start to start.
TEST(FrameClock, OnlyAPauseBetweenFramesRestartsNotASlowFrame)
{
    struct Frame {
        const char* label;
        double start;
        double end;
        bool restart;
        double step;
    };
    // The idle time is the next start minus the previous end; the step is start minus previous
    // start. Row 4 idles 12.6 − 12.1 = 0.5 s, so there is no restart, and its step of 12.6 − 11.4
    // = 1.2 s is capped at 0.1. Row 5 idles 13.325 − 12.625 = 0.7 s and restarts. The last row
    // idles 15.95 − 15.36 = 0.59 s, so there is no restart even though the starts are 1.09 s
    // apart.
    const Frame frames[] = {
        {"first frame, drawn in 0.7 s", 10.0, 10.7, true, 0.0},
        {"back to back, 0.7 s to draw", 10.7, 11.4, false, 0.1},
        {"back to back again", 11.4, 12.1, false, 0.1},
        {"0.5 s idle after a 0.7 s frame", 12.6, 12.625, false, 0.1},
        {"0.7 s idle after a fast frame", 13.325, 13.35, true, 0.1},
        {"0.0625 s after the last start", 13.3875, 13.45, false, 0.0625},
        {"0.61 s idle after a frame of 0.0625 s", 14.06, 14.36, true, 0.1},
        {"0.3 s to draw, then 0.5 s idle", 14.86, 15.36, false, 0.1},
        {"0.5 s to draw, then 0.59 s idle", 15.95, 16.0, false, 0.1},
    };
    fx::FrameClock clock;
    double time = 0.0;
    for (const Frame& f : frames) {
        SCOPED_TRACE(f.label);
        fx::FrameContext frame = blankFrame();
        const double step = fx::advanceFrameClock(clock, f.start, frame);
        // The end must be reported after each frame's advance, because the next advance measures
        // the idle time from it.
        fx::endFrameClock(clock, f.end);
        time += f.step;
        EXPECT_EQ(frame.restart, f.restart);
        EXPECT_NEAR(step, f.step, 1e-9);
        EXPECT_NEAR(frame.time, time, 1e-9);
    }

    // Re-armed by initGL: the next frame restarts, and an end from before does not count as a pause's start.
    clock.lastClock = 0.0;
    fx::FrameContext frame = blankFrame();
    fx::advanceFrameClock(clock, 20.0, frame);
    EXPECT_TRUE(frame.restart);
    // The old end was 16.0, which is 4.05 s before this start, yet there is no restart. This shows
    // the re-armed frame's start replaced the earlier end as the reference.
    fx::advanceFrameClock(clock, 20.05, frame);
    EXPECT_FALSE(frame.restart) << "measured from the re-armed frame's start, not the old end";
}

TEST(FrameClock, ReArmingRestartsTheClockButKeepsTimeAndFrameCount)
{
    fx::FrameClock clock;
    fx::FrameContext frame = blankFrame();
    fx::advanceFrameClock(clock, 10.0, frame);
    fx::advanceFrameClock(clock, 10.0625, frame);
    fx::advanceFrameClock(clock, 10.125, frame);
    // Steps of 0.0625 are exact binary fractions, so exact double comparisons hold through this
    // test.
    ASSERT_DOUBLE_EQ(frame.time, 0.125);

    clock.lastClock = 0.0;  // what initGL does
    fx::advanceFrameClock(clock, 99.0, frame);
    EXPECT_TRUE(frame.restart);
    // The re-armed frame takes a zero step, unlike a long gap, which takes the limited 0.1 s. The
    // time therefore stays at 0.125.
    EXPECT_EQ(frame.dt, 0.0f);
    // Frames 0, 1 and 2 came before, and the re-arm does not reset the count.
    EXPECT_EQ(frame.frameIndex, 3u);
    EXPECT_DOUBLE_EQ(frame.time, 0.125);
    fx::advanceFrameClock(clock, 99.0625, frame);
    EXPECT_FALSE(frame.restart);
    EXPECT_EQ(frame.dt, 0.0625f);
    EXPECT_DOUBLE_EQ(frame.time, 0.1875);
}

TEST(FrameClock, ReadingsThatAreNoTimeTakeNoStepAndLeaveTheTimeUsable)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Frame {
        const char* label;
        double now;
        bool restart;
        double step;
    };
    // NaN and infinite readings take no step and leave the reference untouched, so 10.125 steps
    // 0.0625 from 10.0625. The earlier reading 9.0 does become the reference, so 9.0625 steps
    // 0.0625 from it.
    const Frame frames[] = {
        {"first frame", 10.0, true, 0.0},
        {"1/16 s later", 10.0625, false, 0.0625},
        {"NaN", nan, false, 0.0},
        {"+inf", inf, false, 0.0},
        {"-inf", -inf, false, 0.0},
        {"1/16 s after the last good reading", 10.125, false, 0.0625},
        {"backwards", 9.0, false, 0.0},
        {"NaN after going backwards", nan, false, 0.0},
        {"1/16 s after the backwards reading", 9.0625, false, 0.0625},
    };
    fx::FrameClock clock;
    double time = 0.0;
    for (const Frame& f : frames) {
        SCOPED_TRACE(f.label);
        fx::FrameContext frame = blankFrame();
        const double step = fx::advanceFrameClock(clock, f.now, frame);
        time += f.step;
        EXPECT_EQ(frame.restart, f.restart);
        // Every expected step here is exact in binary, so no tolerance is used.
        EXPECT_EQ(step, f.step);
        EXPECT_EQ(frame.dt, static_cast<float>(f.step));
        EXPECT_EQ(frame.time, time);
        // The beat clock gets the same step with host phase 0; a bad reading must not make the
        // beat NaN or infinite.
        fx::advanceBeatClock(clock, 120.0f, 0.0f, step, frame);
        EXPECT_TRUE(std::isfinite(frame.beat));
    }

    // An instance whose very first reading is unusable starts at its first good one.
    fx::FrameClock fresh;
    fx::FrameContext frame = blankFrame();
    // A NaN first reading gives a zero step and sets restart, but it does not start the clock.
    EXPECT_EQ(fx::advanceFrameClock(fresh, nan, frame), 0.0);
    EXPECT_TRUE(frame.restart);
    fx::advanceFrameClock(fresh, 3.0, frame);
    // The first good reading still counts as the start, so it restarts as well; the time stays 0
    // until the next step.
    EXPECT_TRUE(frame.restart);
    EXPECT_EQ(fx::advanceFrameClock(fresh, 3.0625, frame), 0.0625);
    EXPECT_EQ(frame.time, 0.0625);
}

TEST(BeatClock, TempoFromTheHostIsUsedOnlyBetweenOneAnd1000)
{
    struct Tempo {
        float host;
        float used;
    };
    // Tempos strictly between 1 and 1000 are used as given. Exactly 1 and exactly 1000, anything
    // outside that range, and NaN or infinity all fall back to 120.
    const Tempo tempos[] = {
        {120.0f, 120.0f}, {999.5f, 999.5f}, {1.0001f, 1.0001f}, {2.0f, 2.0f},    {60.0f, 60.0f},
        {1000.0f, 120.0f}, {5000.0f, 120.0f}, {1.0f, 120.0f},    {0.5f, 120.0f},  {0.0f, 120.0f},
        {-90.0f, 120.0f},  {kNaN, 120.0f},    {kInf, 120.0f},    {-kInf, 120.0f},
    };
    for (const Tempo& t : tempos) {
        SCOPED_TRACE(t.host);
        fx::FrameClock clock;
        fx::FrameContext frame = blankFrame();
        // A zero step gives beat 0 whatever the tempo.
        fx::advanceBeatClock(clock, t.host, 0.0f, 0.0, frame);
        EXPECT_EQ(frame.bpm, t.used);
        EXPECT_EQ(frame.beat, 0.0);
        // While the host's phase stands at 0 the beat runs free at the tempo in use.
        fx::advanceBeatClock(clock, t.host, 0.0f, 0.1, frame);
        fx::advanceBeatClock(clock, t.host, 0.0f, 0.05, frame);
        // Two steps totalling 0.15 s at the tempo in use: at 60 bpm that is 60 × 0.15 / 60 = 0.15
        // beats, and at the 120 fallback it is 0.3 beats.
        EXPECT_NEAR(frame.beat, static_cast<double>(t.used) * 0.15 / 60.0, 1e-12);
    }
}

TEST(BeatClock, WithoutBeatInformationTheBeatRunsAtTwoPerSecondFromZero)
{
    fx::FrameClock clock;
    fx::FrameContext frame = blankFrame();
    double now = 3.0;
    double lastBeat = -1.0;
    // 601 calls: the first takes a zero step and 600 more take 1/60 s each, ending at time 10 s,
    // which is 20 beats at 120 bpm.
    for (int i = 0; i <= 600; ++i) {  // ten seconds at 60 frames per second
        const double step = fx::advanceFrameClock(clock, now, frame);
        fx::advanceBeatClock(clock, 120.0f, 0.0f, step, frame);
        EXPECT_EQ(frame.bpm, 120.0f);
        EXPECT_NEAR(frame.beat, 2.0 * frame.time, 1e-9) << "frame " << i;
        EXPECT_GE(frame.beat, lastBeat);
        lastBeat = frame.beat;
        now += 1.0 / 60.0;
    }
    // Summing 1/60 in double 600 times drifts slightly, hence the 1e-6 tolerance.
    EXPECT_NEAR(frame.beat, 20.0, 1e-6);
}

TEST(BeatClock, TheBeatFollowsTheHostsBarPhase)
{
    struct Step {
        float phase;
        double beat;
        double bars;
    };
    struct Sequence {
        const char* label;
        std::vector<Step> steps;
    };
    // Each frame below advances 0.1 s at 120 bpm (0.2 beats) while the beat runs free.
    const Sequence sequences[] = {
        {"wrap from 0.875 to 0.125 is a new bar", {{0.875f, 3.5, 0}, {0.125f, 4.5, 1}}},
        {"a quarter bar back is followed, no new bar", {{0.75f, 3.0, 0}, {0.5f, 2.0, 0}}},
        {"unchanged phase holds the beat", {{0.25f, 1.0, 0}, {0.25f, 1.0, 0}, {0.25f, 1.0, 0}}},
        {"a NaN phase holds the beat once the host has moved", {{0.25f, 1.0, 0}, {kNaN, 1.0, 0}, {kInf, 1.0, 0}}},
        {"a NaN phase before any move lets the beat run free", {{kNaN, 0.2, 0}, {kNaN, 0.4, 0}, {0.5f, 2.0, 0}}},
        {"a change of 1e-6 or less is no move", {{1e-7f, 0.2, 0}, {0.0f, 0.4, 0}}},
        {"several bars", {{0.5f, 2.0, 0}, {0.9f, 3.6, 0}, {0.1f, 4.4, 1}, {0.6f, 6.4, 1}, {0.05f, 8.2, 2}}},
        {"a step back of less than half a bar is followed", {{0.9f, 3.6, 0}, {0.45f, 1.8, 0}}},
        {"a step back of more than half a bar wraps", {{0.9f, 3.6, 0}, {0.35f, 5.4, 1}}},
        {"free run, then the host's phase takes over", {{0.0f, 0.2, 0}, {0.0f, 0.4, 0}, {0.25f, 1.0, 0}}},
    };
    for (const Sequence& s : sequences) {
        SCOPED_TRACE(s.label);
        fx::FrameClock clock;
        for (const Step& step : s.steps) {
            fx::FrameContext frame = blankFrame();
            // A fresh context each frame shows that the beat and bar count live in the clock, not
            // in the context.
            fx::advanceBeatClock(clock, 120.0f, step.phase, 0.1, frame);
            EXPECT_NEAR(frame.beat, step.beat, 1e-6) << "phase " << step.phase;
            EXPECT_EQ(clock.barCount, step.bars) << "phase " << step.phase;
        }
    }
}

} // namespace
