#include "tools/live/midi_clock.h"

#include <algorithm>
#include <vector>

namespace live {
namespace {

constexpr size_t kTicksKept = MidiClock::kBeatsMeasured * MidiClock::kTicksPerBeat + 1;

// Seconds per tick: the median of the slopes between ticks at least half a beat apart (Theil-Sen). A sender or
// a sound server that stalls delivers a run of ticks late and then bunched; those are a minority of the pairs,
// so the median keeps to the clock's own pace, where a mean or a least-squares line would follow them.
double secondsPerTick(const std::deque<double>& ticks) {
    constexpr size_t kShortestSpan = MidiClock::kTicksPerBeat / 2;
    std::vector<double> slopes;
    slopes.reserve(ticks.size() * ticks.size() / 2);
    for (size_t i = 0; i < ticks.size(); ++i)
        for (size_t j = i + kShortestSpan; j < ticks.size(); ++j)
            slopes.push_back((ticks[j] - ticks[i]) / static_cast<double>(j - i));
    if (slopes.empty()) return 0.0;
    const auto middle = slopes.begin() + static_cast<std::ptrdiff_t>(slopes.size() / 2);
    std::nth_element(slopes.begin(), middle, slopes.end());
    return *middle;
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
