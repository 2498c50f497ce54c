#include "toolkit/frame_timing.h"

#include <atomic>
#include <cmath>

namespace toolkit {
namespace {

// The driver takes a clock reading of 0 to mean "no frame yet", so the frame clock starts one second in.
constexpr int64_t kClockOrigin = 1'000'000'000;
std::atomic<int64_t> frameNanoseconds{kClockOrigin};

int64_t readFrameClock() { return frameNanoseconds.load(std::memory_order_relaxed); }

}  // namespace

double frameTime(int64_t index, Rational rate) {
    return static_cast<double>(index) * rate.denominator / rate.numerator;
}

float barPhase(double seconds, double bpm) {
    const double bars = seconds * bpm / 240.0;
    double phase = bars - std::floor(bars);
    // Rounding can land a hair below 1; the next bar's downbeat is 0.
    if (phase >= 1.0 || static_cast<float>(phase) >= 1.0f) phase = 0.0;
    return static_cast<float>(phase);
}

FrameClock::FrameClock(ClockSeam seam) : seam_(seam) {
    set(0.0);
    seam_(readFrameClock);
}

FrameClock::~FrameClock() { seam_(nullptr); }

void FrameClock::set(double seconds) {
    frameNanoseconds.store(kClockOrigin + std::llround(seconds * 1e9), std::memory_order_relaxed);
}

}  // namespace toolkit
