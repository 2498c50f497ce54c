// The clock frames are timed with: the operating system's steady clock (on Windows the performance counter)
// in seconds, or an installed source read as whole nanoseconds.
#include "framework/monotonic_clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <thread>

namespace {

int64_t fixedReading = 0;
int64_t readFixed() { return fixedReading; }

double steadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

TEST(MonotonicClock, InstalledSourceIsReadAsNanosecondsUntilRemoved)
{
    const int64_t readings[] = {1, 999'999'999, 1'000'000'000, 86'400'000'000'123, 0};
    fx::setClockSource(&readFixed);
    for (int64_t reading : readings) {
        fixedReading = reading;
        EXPECT_EQ(fx::monotonicSeconds(), static_cast<double>(reading) / 1e9) << reading << " ns";
    }
    fx::setClockSource(nullptr);
    EXPECT_GT(fx::monotonicSeconds(), 0.0) << "the system clock is back, not the last reading";
}

TEST(MonotonicClock, SystemClockNeverGoesBack)
{
    double previous = fx::monotonicSeconds();
    for (int read = 0; read < 100000; ++read) {
        const double now = fx::monotonicSeconds();
        ASSERT_GE(now, previous) << "read " << read;
        previous = now;
    }
}

// Each clock's interval encloses the other's, so the two must agree up to the clocks' resolution: a clock
// in the wrong unit, or a counter converted with the wrong frequency, is off by a factor instead.
TEST(MonotonicClock, SystemClockRunsInSecondsLikeTheStandardSteadyClock)
{
    constexpr double kResolution = 1e-6;
    const auto pause = [] { std::this_thread::sleep_for(std::chrono::milliseconds(30)); };

    const double outerStart = fx::monotonicSeconds();
    const double innerStart = steadySeconds();
    pause();
    const double innerEnd = steadySeconds();
    const double outerEnd = fx::monotonicSeconds();
    EXPECT_GE(outerEnd - outerStart + kResolution, innerEnd - innerStart);

    const double steadyOuterStart = steadySeconds();
    const double clockInnerStart = fx::monotonicSeconds();
    pause();
    const double clockInnerEnd = fx::monotonicSeconds();
    const double steadyOuterEnd = steadySeconds();
    EXPECT_LE(clockInnerEnd - clockInnerStart, steadyOuterEnd - steadyOuterStart + kResolution);
    EXPECT_GT(clockInnerEnd, clockInnerStart) << "the clock stood still over a pause";
}

} // namespace
