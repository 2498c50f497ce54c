// Which MIDI control runs which command, and what value it sends. A controller's CC is scaled from 0..127 onto
// the parameter's own range (onto an option's choices, a switch at 64); a note runs an action or presses a
// switch or an event. The table is what `midi.map` holds: one mapping a line, "cc CHANNEL NUMBER = COMMAND" or
// "note CHANNEL NUMBER = COMMAND", channels from 1. A command that needs a look or a text carries it after its
// name ("look/recall Sunset"): every press sends that.
#pragma once

#include "ffglhost/parameter_records.h"
#include "tools/live/command_table.h"
#include "tools/live/midi_event.h"

#include <optional>
#include <string>
#include <vector>

namespace live {

enum class MidiControlKind { ControlChange, Note };

struct MidiControl {
    MidiControlKind kind = MidiControlKind::ControlChange;
    int channel = 1;
    int number = 0;
    bool operator==(const MidiControl& other) const {
        return kind == other.kind && channel == other.channel && number == other.number;
    }
};

struct MidiMapping {
    MidiControl control;
    std::string command;  // a command's name, or a name and the argument every press sends
};

// What a mapping's command text runs: the command, and the argument fixed with it for a command that needs a
// text or a look. Names may hold spaces ("param/Flow Scale"), so a whole name is found first.
struct MidiTarget {
    const Command* command = nullptr;
    std::optional<std::string> argument;
};
std::optional<MidiTarget> resolveMidiTarget(const CommandTable& commands, const std::string& text);

// The control an event comes from; none for the clock.
std::optional<MidiControl> controlOf(const MidiEvent& event);

// "MIDI CC 21 on channel 1", "MIDI note 60 on channel 2".
std::string describe(const MidiControl& control);

class MidiMap {
public:
    // A control mapped again keeps only its new command.
    void set(MidiMapping mapping);
    const MidiMapping* find(const MidiControl& control) const;
    const std::vector<MidiMapping>& mappings() const { return mappings_; }

private:
    std::vector<MidiMapping> mappings_;
};

struct ParsedMidiMap {
    MidiMap map;
    std::vector<std::string> problems;  // "line 3: ..." for each line skipped
};

// Blank lines and lines from '#' are skipped; a malformed line is skipped with a problem, never fatal.
ParsedMidiMap parseMidiMap(const std::string& text);
std::string formatMidiMap(const MidiMap& map);

// What running `command` for `event` sends: none when the event does nothing to it (a CC below 64 to an
// action). `parameters` are the plug-in's records, for the range of a "param/NAME"; a note that toggles a
// switch parameter reads its value now from the command.
std::optional<CommandInput> midiCommandInput(const MidiEvent& event, const Command& command,
                                             const std::vector<ffglhost::ParameterRecord>& parameters);
// The same for a target with its fixed argument: a press (a note, a CC from 64) sends the argument.
std::optional<CommandInput> midiCommandInput(const MidiEvent& event, const MidiTarget& target,
                                             const std::vector<ffglhost::ParameterRecord>& parameters);

}  // namespace live
