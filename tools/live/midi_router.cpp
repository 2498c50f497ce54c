/*
 * Turns MIDI events into command runs for a session: clock ticks become "bpm" commands, Start goes
 * to the clock, and each control event is looked up in the map, resolved against the command table
 * on every event and handed its input. While the controller is learning, a control event maps the
 * panel's last target instead of running anything, and the whole map is then rewritten beside the
 * look file as it is named now.
 */
#include "tools/live/midi_router.h"

#include "tools/live/live_state.h"

#include <fstream>
#include <sstream>

namespace live {

// "sets/show.look" gives "sets/midi.map", "/show.look" gives "/midi.map", and "show.look" with no
// slash gives "midi.map".
std::string midiMapPathBeside(const std::string& lookPath) {
    const size_t slash = lookPath.find_last_of('/');
    if (slash == std::string::npos) return "midi.map";
    return lookPath.substr(0, slash + 1) + "midi.map";
}

MidiRouter::MidiRouter(LiveController& controller, const ParameterPort& parameters)
    : controller_(controller), parameters_(parameters), mapPath_(midiMapPathBeside(controller.lookPath())) {
    std::ifstream file(mapPath_);
    // No file means an empty map and no notice.
    if (!file) return;
    std::ostringstream text;
    text << file.rdbuf();
    ParsedMidiMap parsed = parseMidiMap(text.str());
    map_ = std::move(parsed.map);
    // Only the first problem is shown, with a count of the rest: three problems give the first and
    // "(and 2 more lines)".
    if (!parsed.problems.empty())
        controller_.notify(mapPath_ + ": skipped " + parsed.problems.front() +
                               (parsed.problems.size() > 1
                                    ? " (and " + std::to_string(parsed.problems.size() - 1) + " more lines)"
                                    : std::string()),
                           true);
}

void MidiRouter::handle(const MidiEvent& event) {
    if (event.kind == MidiEventKind::Clock) {
        if (const std::optional<double> bpm = clock_.tick(event.seconds))
            controller_.commands().run("bpm", {static_cast<float>(*bpm), std::nullopt});
        return;
    }
    if (event.kind == MidiEventKind::Start) {
        clock_.start();
        return;
    }
    const std::optional<MidiControl> control = controlOf(event);
    if (!control) return;
    // While learning, the event maps its control and runs nothing.
    if (controller_.midiLearning()) {
        learn(*control);
        return;
    }
    const MidiMapping* mapping = map_.find(*control);
    if (!mapping) return;
    // Resolved at each event rather than at load, so a mapping to a name the table lacks now does
    // nothing but stays in the map and is saved again.
    const std::optional<MidiTarget> target = resolveMidiTarget(controller_.commands(), mapping->command);
    if (!target) return;
    if (const std::optional<CommandInput> input = midiCommandInput(event, *target, parameters_.records()))
        controller_.commands().run(target->command->name, *input);
}

void MidiRouter::learn(const MidiControl& control) {
    const std::string& target = controller_.lastTouched();
    if (target.empty() || !resolveMidiTarget(controller_.commands(), target)) {
        controller_.notify("MIDI learn: touch a control on the panel first, then move the MIDI control");
        return;
    }
    // set replaces any earlier mapping of the same control; the text kept is the target as last
    // touched, fixed argument included.
    map_.set({control, target});
    const std::string shown = target.rfind("param/", 0) == 0 ? target.substr(6) : target;
    controller_.notify(describe(control) + " \u2192 " + shown);
    controller_.commands().run("midi/learn", {0.0f, std::nullopt});
    save();
}

void MidiRouter::save() {
    // The look file may have moved since the start: the mappings follow it.
    mapPath_ = midiMapPathBeside(controller_.lookPath());
    // A failed write leaves the new mapping in memory for this session; only the notice tells of
    // it.
    if (!replaceFile(mapPath_, formatMidiMap(map_)))
        controller_.notify("cannot write the MIDI mappings to " + mapPath_, true);
}

}  // namespace live
