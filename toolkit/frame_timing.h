// Frame times and the musical clock derived from them.
#pragma once

#include "toolkit/media_probe.h"

#include <cstdint>

namespace toolkit {

// Seconds of frame `index` at `rate` frames a second, exact for rational rates.
double frameTime(int64_t index, Rational rate);

// Bar phase (0 ≤ phase < 1, four beats to a bar) at `seconds` for a tempo of `bpm`, the transport starting
// on a downbeat at 0.
float barPhase(double seconds, double bpm);

// The frame clock handed to the built-in plug-in through the framework's clock seam, so that its effect time
// follows the video's frame times instead of the machine's speed. Process-wide, like the seam.
// How a tool reaches the built-in plug-in's clock seam: it sets the function the plug-in reads its time from
// (whole nanoseconds), or null for the system clock.
using ClockSeam = void (*)(int64_t (*source)());

class FrameClock {
public:
    explicit FrameClock(ClockSeam seam);  // installs the frame clock in the seam
    ~FrameClock();                        // gives the plug-in its system clock back
    FrameClock(const FrameClock&) = delete;
    FrameClock& operator=(const FrameClock&) = delete;

    void set(double seconds);

private:
    ClockSeam seam_;
};

}  // namespace toolkit
