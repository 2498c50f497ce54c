// Tap tempo and the live beat clock: the tempo a person taps on a key, and the bar phase the host sends with
// FF_SET_BEATINFO every frame.
#pragma once

#include <optional>
#include <vector>

namespace live {

class TapTempo {
public:
    // Taps further apart than this start a new count.
    static constexpr double kResetGap = 2.0;
    // Tempos outside this range are taken as mistakes and ignored.
    static constexpr double kMinimumBpm = 20.0;
    static constexpr double kMaximumBpm = 300.0;
    // How many recent taps the tempo is averaged over.
    static constexpr size_t kWindow = 8;

    // A tap at `seconds` (monotonic). Returns the tempo once there are two taps in a count: the mean interval of
    // the last kWindow taps.
    std::optional<double> tap(double seconds);
    // The time of the first tap of the current count, i.e. the downbeat the taps set.
    std::optional<double> downbeat() const;

private:
    std::vector<double> taps_;
    double first_ = 0.0;
};

// Bar phase (four beats to a bar, 0 <= phase < 1) at `seconds` for `bpm`, with a downbeat at `downbeat`.
float livePhase(double seconds, double bpm, double downbeat);

}  // namespace live
