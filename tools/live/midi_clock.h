// The tempo of a MIDI clock: 24 ticks a quarter note. A beat's worth of ticks gives a first tempo; after that
// the tempo comes from the last few beats' ticks, once a beat, robustly, so that the jitter of single ticks (a
// sender's timer, a sound server's periods, a stall) does not move the BPM.
#pragma once

#include <deque>
#include <optional>

namespace live {

class MidiClock {
public:
    static constexpr int kTicksPerBeat = 24;
    // Two beats were not enough on a loaded machine, where the sender and the sound server stall often: four
    // keep a steady clock within half a BPM and still follow a change of tempo within a few beats.
    static constexpr int kBeatsMeasured = 4;
    // Ticks further apart than this mean the clock stopped: the next ones start a new count, and the tempo
    // stays where it was meanwhile. Slower than the slowest tempo the session takes (20 BPM: 0.125 s a tick).
    static constexpr double kStoppedAfterSeconds = 0.5;

    // A tick at `seconds`; the tempo in BPM on each beat once there is one.
    std::optional<double> tick(double seconds);
    // Start (0xFA): the next tick is the downbeat, and the count begins again.
    void start();

private:
    std::deque<double> ticks_;
    int sinceReport_ = 0;
};

}  // namespace live
