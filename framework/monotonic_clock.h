// The clock frames are timed with. Replaceable process-wide so that tests and offline renderers can
// drive effect time exactly; nullptr restores the operating system's steady clock.
#pragma once

#include <cstdint>

namespace fx {

using ClockSource = int64_t (*)();  // whole nanoseconds

void setClockSource(ClockSource source);
double monotonicSeconds();

} // namespace fx
