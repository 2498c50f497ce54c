#include "tools/live/midi_clock.h"

namespace live {
namespace {

constexpr size_t kTicksKept = 2 * MidiClock::kTicksPerBeat + 1;

// The slope of the least-squares line through (i, ticks[i]): seconds per tick.
double secondsPerTick(const std::deque<double>& ticks) {
    const double n = static_cast<double>(ticks.size());
    const double meanIndex = (n - 1.0) / 2.0;
    double meanTime = 0.0;
    for (double t : ticks) meanTime += t;
    meanTime /= n;
    double covariance = 0.0, variance = 0.0;
    for (size_t i = 0; i < ticks.size(); ++i) {
        const double di = static_cast<double>(i) - meanIndex;
        covariance += di * (ticks[i] - meanTime);
        variance += di * di;
    }
    return covariance / variance;
}

}  // namespace

std::optional<double> MidiClock::tick(double seconds) {
    if (!ticks_.empty() && (seconds - ticks_.back() > kStoppedAfterSeconds || seconds < ticks_.back())) start();
    ticks_.push_back(seconds);
    if (ticks_.size() > kTicksKept) ticks_.pop_front();
    ++sinceReport_;
    if (ticks_.size() < static_cast<size_t>(kTicksPerBeat) + 1 || sinceReport_ < kTicksPerBeat) return std::nullopt;
    sinceReport_ = 0;
    const double perTick = secondsPerTick(ticks_);
    if (perTick <= 0.0) return std::nullopt;
    return 60.0 / (perTick * kTicksPerBeat);
}

void MidiClock::start() {
    ticks_.clear();
    sinceReport_ = 0;
}

}  // namespace live
