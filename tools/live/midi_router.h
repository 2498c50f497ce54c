// What MIDI does to a session: each event from the input becomes a command through the mappings, the clock
// sets the tempo, and while the controller is learning the next control is mapped to what the panel last ran.
// The mappings live in `midi.map` beside the session's look file, read at the start and written whole whenever
// they change. Runs on the main thread, once a frame; nothing here needs GL or a MIDI device.
#pragma once

#include "tools/live/live_controller.h"
#include "tools/live/midi_clock.h"
#include "tools/live/midi_event.h"
#include "tools/live/midi_mapping.h"
#include "tools/live/parameter_port.h"

#include <string>

namespace live {

// `midi.map` in the folder of `lookPath` ("." for a bare file name).
std::string midiMapPathBeside(const std::string& lookPath);

class MidiRouter {
public:
    // Reads the mappings beside the controller's look file, if any; a line it cannot read is a notice.
    MidiRouter(LiveController& controller, const ParameterPort& parameters);

    void handle(const MidiEvent& event);
    const MidiMap& map() const { return map_; }
    const std::string& mapPath() const { return mapPath_; }

private:
    void learn(const MidiControl& control);
    void save();

    LiveController& controller_;
    const ParameterPort& parameters_;
    std::string mapPath_;
    MidiMap map_;
    MidiClock clock_;
};

}  // namespace live
