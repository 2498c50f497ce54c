/*
 * Turns raw MIDI bytes into the session's events. Clock and start are recognised by the status
 * byte alone; control change and note-on need three bytes, with the channel counted from 1.
 */
#include "tools/live/midi_event.h"

namespace live {

std::optional<MidiEvent> parseMidiMessage(const uint8_t* bytes, size_t size, double seconds) {
    if (size == 0) return std::nullopt;
    const uint8_t status = bytes[0];
    if (status == 0xF8) return MidiEvent{MidiEventKind::Clock, 0, 0, 0, seconds};
    if (status == 0xFA) return MidiEvent{MidiEventKind::Start, 0, 0, 0, seconds};
    // Both data bytes must have the top bit clear; a message shorter than three bytes is dropped.
    if (size < 3 || (bytes[1] & 0x80) || (bytes[2] & 0x80)) return std::nullopt;
    // The status 0xB3, for example, gives channel 4.
    const int channel = (status & 0x0F) + 1;
    switch (status & 0xF0) {
    case 0xB0:
        return MidiEvent{MidiEventKind::ControlChange, channel, bytes[1], bytes[2], seconds};
    case 0x90:
        if (bytes[2] == 0) return std::nullopt;
        return MidiEvent{MidiEventKind::NoteOn, channel, bytes[1], bytes[2], seconds};
    default:
        return std::nullopt;
    }
}

}  // namespace live
