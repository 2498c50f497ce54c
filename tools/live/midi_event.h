// What morvanith-live takes from a MIDI message: a control change, a note pressed, the clock's tick and its
// start. Parsed on the MIDI back-end's thread into this small record, so that the main thread sees no bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace live {

enum class MidiEventKind { ControlChange, NoteOn, Clock, Start };

struct MidiEvent {
    MidiEventKind kind = MidiEventKind::ControlChange;
    int channel = 1;  // 1 to 16, as people and devices number them; 0 for the clock's messages
    int number = 0;   // the controller or the note
    int value = 0;    // the controller's value or the note's velocity, 0 to 127
    double seconds = 0.0;  // when it arrived, on the input's own clock
};

// The event a message makes; none for what the session does not use (note-off, a note-on of velocity 0 that
// means note-off, pitch bend, system exclusive) or for a message cut short.
std::optional<MidiEvent> parseMidiMessage(const uint8_t* bytes, size_t size, double seconds);

}  // namespace live
