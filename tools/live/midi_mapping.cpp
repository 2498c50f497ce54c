/*
 * Binds MIDI controls to session commands and turns each incoming event into a command's input.
 * parseMidiMap reads the text format line by line into a MidiMap, collecting problems rather than
 * stopping at the first, and formatMidiMap writes the same format back. For an event, controlOf
 * names its control, the map finds the mapped command text, resolveMidiTarget turns that text into
 * a command, perhaps with a fixed argument, and midiCommandInput converts the event's value into
 * that command's input, scaled to a parameter's range when the command sets one.
 */
#include "tools/live/midi_mapping.h"

#include "tools/live/tap_tempo.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace live {
namespace {

constexpr float kMaxValue = 127.0f;

const ffglhost::ParameterRecord* parameterNamed(const std::vector<ffglhost::ParameterRecord>& parameters,
                                                const std::string& name) {
    // A linear search in which the first record with the name wins.
    for (const ffglhost::ParameterRecord& record : parameters)
        if (record.name == name) return &record;
    return nullptr;
}

// Parses the command's current value from its text; a command without the accessor, or text that
// is not a number, gives 0.
float currentNumber(const Command& command) {
    if (!command.current) return 0.0f;
    return std::strtof(command.current().c_str(), nullptr);
}

// A CC onto a parameter's range; none for a parameter a number cannot set.
std::optional<float> scaledValue(int value, const ffglhost::ParameterRecord& record) {
    // Maps 0 to 127 onto 0 to 1, with 127 giving exactly 1.
    const float unit = static_cast<float>(value) / kMaxValue;
    const FFUInt32 type = record.type.value_or(ffgl::kTypeStandard);
    // Booleans and events switch at the middle of the travel: 63 is off and 64 is on.
    if (type == ffgl::kTypeBoolean || type == ffgl::kTypeEvent) return value >= 64 ? 1.0f : 0.0f;
    if (type == ffgl::kTypeOption) {
        if (record.elements.empty()) return std::nullopt;
        // Equal shares of the travel for each choice.
        const size_t count = record.elements.size();
        // With three choices, 42 gives 42/127 × 3 ≈ 0.99, choice 0; 43 gives ≈ 1.02, choice 1; 127
        // gives 3, which std::min holds at the last choice, 2.
        const size_t choice = std::min(count - 1, static_cast<size_t>(unit * static_cast<float>(count)));
        return record.elements[choice].value;
    }
    // A parameter with no range is treated as 0 to 1. For an integer range of 0 to 10, the value
    // 64 gives 5.04, rounded to 5.
    const RangeStruct range = record.range.value_or(RangeStruct{0.0f, 1.0f});
    const float scaled = range.min + unit * (range.max - range.min);
    return type == ffgl::kTypeInteger ? std::round(scaled) : scaled;
}

}  // namespace

std::optional<MidiControl> controlOf(const MidiEvent& event) {
    switch (event.kind) {
    case MidiEventKind::ControlChange:
        return MidiControl{MidiControlKind::ControlChange, event.channel, event.number};
    case MidiEventKind::NoteOn:
        return MidiControl{MidiControlKind::Note, event.channel, event.number};
    // Clock and start messages name no control, so they cannot be mapped.
    default:
        return std::nullopt;
    }
}

std::string describe(const MidiControl& control) {
    return std::string("MIDI ") + (control.kind == MidiControlKind::ControlChange ? "CC " : "note ") +
           std::to_string(control.number) + " on channel " + std::to_string(control.channel);
}

void MidiMap::set(MidiMapping mapping) {
    // Mapping a control that is already mapped replaces its command and keeps its place in the
    // list, so each control has at most one mapping and a later line of a file wins.
    const auto same = std::find_if(mappings_.begin(), mappings_.end(),
                                   [&](const MidiMapping& existing) { return existing.control == mapping.control; });
    if (same != mappings_.end())
        *same = std::move(mapping);
    else
        mappings_.push_back(std::move(mapping));
}

const MidiMapping* MidiMap::find(const MidiControl& control) const {
    const auto found = std::find_if(mappings_.begin(), mappings_.end(),
                                    [&](const MidiMapping& mapping) { return mapping.control == control; });
    return found == mappings_.end() ? nullptr : &*found;
}

ParsedMidiMap parseMidiMap(const std::string& text) {
    ParsedMidiMap parsed;
    std::istringstream lines(text);
    std::string line;
    int lineNumber = 0;
    while (std::getline(lines, line)) {
        ++lineNumber;
        // '#' starts a comment anywhere on the line, inside the command text too, so a command
        // cannot hold a '#'.
        if (const size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        const auto problem = [&](const std::string& why) {
            parsed.problems.push_back("line " + std::to_string(lineNumber) + ": " + why);
        };
        const size_t equals = line.find('=');
        if (equals == std::string::npos) {
            problem("no '=' between the MIDI control and the command");
            continue;
        }
        std::istringstream left(line.substr(0, equals));
        std::string kind, extra;
        long channel = 0, number = 0;
        // Exactly three fields must come before '=': "cc 1 7 x" fails on the extra field, while
        // "cc 1" and a channel that is not a number fail on the read.
        if (!(left >> kind >> channel >> number) || (left >> extra)) {
            problem("needs 'cc CHANNEL NUMBER' or 'note CHANNEL NUMBER' before '='");
            continue;
        }
        if (kind != "cc" && kind != "note") {
            problem("'" + kind + "' is neither cc nor note");
            continue;
        }
        // The range is checked while the values are still long, before they are narrowed to int.
        if (channel < 1 || channel > 16 || number < 0 || number > 127) {
            problem("the channel goes from 1 to 16 and the number from 0 to 127");
            continue;
        }
        std::string command = line.substr(equals + 1);
        command.erase(0, command.find_first_not_of(" \t"));
        // On a command made only of blanks, both erases leave an empty string, which the next
        // check catches.
        command.erase(command.find_last_not_of(" \t\r") + 1);
        if (command.empty()) {
            problem("no command after '='");
            continue;
        }
        parsed.map.set({{kind == "cc" ? MidiControlKind::ControlChange : MidiControlKind::Note,
                         static_cast<int>(channel), static_cast<int>(number)},
                        command});
    }
    return parsed;
}

std::string formatMidiMap(const MidiMap& map) {
    // The header starts with '#', so parseMidiMap skips it when reading the text back; the
    // mappings follow in the map's order.
    std::string text = "# morvanith-live MIDI mappings: cc|note CHANNEL NUMBER = COMMAND\n";
    for (const MidiMapping& mapping : map.mappings())
        text += std::string(mapping.control.kind == MidiControlKind::ControlChange ? "cc " : "note ") +
                std::to_string(mapping.control.channel) + " " + std::to_string(mapping.control.number) + " = " +
                mapping.command + "\n";
    return text;
}

std::optional<CommandInput> midiCommandInput(const MidiEvent& event, const Command& command,
                                             const std::vector<ffglhost::ParameterRecord>& parameters) {
    const bool note = event.kind == MidiEventKind::NoteOn;
    if (!note && event.kind != MidiEventKind::ControlChange) return std::nullopt;
    const float unit = static_cast<float>(event.value) / kMaxValue;
    // A note-on always counts as pressed; a CC counts from 64.
    const bool pressed = note || event.value >= 64;
    if (command.name.rfind("param/", 0) == 0) {
        // For "param/NAME" commands, the text after the six-character prefix is the parameter's
        // name.
        const ffglhost::ParameterRecord* record = parameterNamed(parameters, command.name.substr(6));
        if (!record || command.argument != CommandArgument::Number) return std::nullopt;
        const FFUInt32 type = record->type.value_or(ffgl::kTypeStandard);
        if (note) {
            // A note on a boolean toggles it from its current value: 0.7 gives 0 and 0.2 gives 1.
            // For other types the note's velocity is scaled the way a CC's value would be.
            if (type == ffgl::kTypeBoolean) return CommandInput{currentNumber(command) >= 0.5f ? 0.0f : 1.0f, {}};
            // A note fires an event parameter with 1, whatever the velocity.
            if (type == ffgl::kTypeEvent) return CommandInput{1.0f, {}};
        }
        const std::optional<float> value = scaledValue(event.value, *record);
        if (!value) return std::nullopt;
        return CommandInput{*value, {}};
    }
    switch (command.argument) {
    case CommandArgument::None:
    case CommandArgument::OptionalText:
        // A CC below 64 does nothing here, so a button that sends 127 and then 0 triggers the
        // command once.
        if (!pressed) return std::nullopt;
        return CommandInput{};
    case CommandArgument::OptionalNumber:
        // A note toggles the switch; a CC sets it, on from 64.
        if (note) return CommandInput{};
        return CommandInput{pressed ? 1.0f : 0.0f, {}};
    case CommandArgument::Number:
        // For bpm, CC 0 gives the lowest tempo and 127 the highest, in a straight line between
        // them.
        if (command.name == "bpm")
            return CommandInput{static_cast<float>(TapTempo::kMinimumBpm +
                                                   unit * (TapTempo::kMaximumBpm - TapTempo::kMinimumBpm)),
                                {}};
        return std::nullopt;
    case CommandArgument::Text:
    case CommandArgument::NumberOrText:  // which look a control would mean is not in its message
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<MidiTarget> resolveMidiTarget(const CommandTable& commands, const std::string& text) {
    // The whole text is tried as a command name first, so a command whose name holds a space wins
    // over a split into name and argument.
    if (const Command* whole = commands.find(text)) return MidiTarget{whole, std::nullopt};
    for (const Command& command : commands.commands()) {
        if (command.argument != CommandArgument::Text && command.argument != CommandArgument::NumberOrText)
            continue;
        const std::string prefix = command.name + " ";
        // There must be text after the space, so "look " alone does not match; the first command
        // in the table's order that fits is taken.
        if (text.size() > prefix.size() && text.compare(0, prefix.size(), prefix) == 0)
            return MidiTarget{&command, text.substr(prefix.size())};
    }
    return std::nullopt;
}

std::optional<CommandInput> midiCommandInput(const MidiEvent& event, const MidiTarget& target,
                                             const std::vector<ffglhost::ParameterRecord>& parameters) {
    // Without a fixed argument, the event's own value decides the input.
    if (!target.argument) return midiCommandInput(event, *target.command, parameters);
    const bool pressed = event.kind == MidiEventKind::NoteOn ||
                         (event.kind == MidiEventKind::ControlChange && event.value >= 64);
    if (!pressed) return std::nullopt;
    // The fixed argument is sent as text on each press; releasing a control (a CC below 64) sends
    // nothing.
    return CommandInput{std::nullopt, target.argument};
}

}  // namespace live
