/*
 * Replaces the plug-in's time source with a process-wide nanosecond counter that only the test
 * advances, and mirrors how the frame driver turns two readings into a step.
 */
#include "manual_clock.h"

#include "framework/monotonic_clock.h"

#include <algorithm>
#include <cmath>

namespace painttest {
namespace {

int64_t reading = 1000 * int64_t(1000000000);

int64_t readClock() { return reading; }

}  // namespace

void ManualClock::install() { fx::setClockSource(&readClock); }
void ManualClock::uninstall() { fx::setClockSource(nullptr); }
void ManualClock::advanceNanoseconds(int64_t step) { reading += step; }
void ManualClock::advanceSeconds(double step) { reading += int64_t(std::llround(step * 1e9)); }
int64_t ManualClock::nowNanoseconds() { return reading; }

float driverStep(int64_t previousNanoseconds, int64_t nowNanoseconds) {
    // Each reading is converted to seconds before subtracting; a backwards gap gives 0, and a 0.25
    // s gap gives 0.1.
    const double gap = double(nowNanoseconds) / 1e9 - double(previousNanoseconds) / 1e9;
    return float(std::min(std::max(gap, 0.0), 0.1));
}

}  // namespace painttest
