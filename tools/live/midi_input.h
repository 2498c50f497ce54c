// A MIDI input under the client name "morvanith-live": JACK's MIDI when a JACK server runs, the ALSA sequencer
// otherwise. Connected to the first source whose name holds a given text, or, without one, a port of its own
// that other programs connect to. Messages are parsed on the back-end's thread and queued for the main thread,
// which takes them once a frame; a queue that is full (a main thread that stalls) drops the newest.
#pragma once

#include "tools/live/midi_event.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

class RtMidiIn;

namespace live {

class MidiInput {
public:
    static constexpr size_t kQueued = 1024;

    // Throws toolkit::ToolError, in one line, when no MIDI system answers or no source matches `source`.
    explicit MidiInput(const std::string& source);
    ~MidiInput();
    MidiInput(const MidiInput&) = delete;
    MidiInput& operator=(const MidiInput&) = delete;

    // The events since the last call, oldest first.
    std::vector<MidiEvent> take();
    // "JACK" or "ALSA", and the port: for a notice.
    const std::string& description() const { return description_; }

    // Called on the back-end's thread.
    void received(double deltaSeconds, const std::vector<unsigned char>& message);

private:
    std::unique_ptr<RtMidiIn> input_;
    std::string description_;
    std::mutex mutex_;
    std::vector<MidiEvent> queue_;
    double clock_ = 0.0;  // the sum of the back-end's deltas: its own timeline for the clock's ticks
    std::string failure_;  // the back-end's last error
};

}  // namespace live
