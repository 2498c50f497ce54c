/*
 * Turns key taps into a tempo averaged over the last kWindow taps, and gives a bar phase from a
 * tempo and a downbeat. The downbeat stays the count's first tap even after the window drops it.
 */
#include "tools/live/tap_tempo.h"

#include <cmath>

namespace live {

std::optional<double> TapTempo::tap(double seconds) {
    // A gap over kResetGap, or a tap no later than the last, starts a new count.
    if (!taps_.empty() && (seconds - taps_.back() > kResetGap || seconds <= taps_.back())) taps_.clear();
    if (taps_.empty()) first_ = seconds;
    taps_.push_back(seconds);
    if (taps_.size() > kWindow) taps_.erase(taps_.begin());
    if (taps_.size() < 2) return std::nullopt;
    // Taps at 0, 0.5 and 1.0 give a 0.5 s interval, 120 bpm.
    const double interval = (taps_.back() - taps_.front()) / static_cast<double>(taps_.size() - 1);
    const double bpm = 60.0 / interval;
    if (bpm < kMinimumBpm || bpm > kMaximumBpm) return std::nullopt;
    return bpm;
}

std::optional<double> TapTempo::downbeat() const {
    if (taps_.empty()) return std::nullopt;
    return first_;
}

float livePhase(double seconds, double bpm, double downbeat) {
    // 240 is 60 seconds times four beats a bar.
    const double bars = (seconds - downbeat) * bpm / 240.0;
    double phase = bars - std::floor(bars);
    // A phase just below 1 that rounds to 1.0f as a float wraps to 0.
    if (phase >= 1.0 || static_cast<float>(phase) >= 1.0f) phase = 0.0;
    return static_cast<float>(phase);
}

}  // namespace live
