// MIDI in a live session without a device: messages to events, events to command values through the mappings,
// the mappings' file, learning a mapping from the panel's last control, and the clock's tempo.
#include "tests/live/parameter_record_fixture.h"
#include "tools/live/live_controller.h"
#include "tools/live/midi_clock.h"
#include "tools/live/midi_event.h"
#include "tools/live/midi_mapping.h"
#include "tools/live/midi_router.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <sys/stat.h>

namespace {

using ffglhost::ParameterRecord;
using live::MidiControl;
using live::MidiControlKind;
using live::MidiEvent;
using live::MidiEventKind;

ParameterRecord record(FFUInt32 index, const std::string& name, FFUInt32 type, float minimum, float maximum) {
    // The minimum is passed both as the default and as the lower bound, so each parameter starts
    // at its minimum; the learning test relies on Amount starting at 1.
    return live_test::parameterRecord(index, name, type, minimum, minimum, maximum);
}

// Amount runs 1 to 4 and Steps 0 to 10, so scaled values can be told apart from raw CC numbers.
std::vector<ParameterRecord> parameters() {
    ParameterRecord style = record(0, "Style", ffgl::kTypeOption, 0, 1);
    style.elements = {{"Plain", 0.0f}, {"Bold", 1.0f}, {"Wild", 2.0f}};
    style.elementCount = 3;
    return {style, record(1, "Amount", ffgl::kTypeStandard, 1, 4), record(2, "Mirror", ffgl::kTypeBoolean, 0, 1),
            record(3, "Reset", ffgl::kTypeEvent, 0, 1), record(4, "Steps", ffgl::kTypeInteger, 0, 10)};
}

// A parameter port held in a map: numbers are stored and read back, text and display are always
// empty and text writes are dropped, so tests see only what commands did to numeric values.
class TableParameters : public live::ParameterPort {
public:
    explicit TableParameters(std::vector<ParameterRecord> records) : records_(std::move(records)) {
        // Values start at each record's default, or 0 when it has none.
        for (const ParameterRecord& r : records_) values_[r.index] = r.defaultFloat.value_or(0.0f);
    }
    const std::vector<ParameterRecord>& records() const override { return records_; }
    // at throws for an index the table never had.
    float value(FFUInt32 index) const override { return values_.at(index); }
    const std::string& text(FFUInt32) const override { return none_; }
    const std::string& display(FFUInt32) const override { return none_; }
    void setValue(FFUInt32 index, float value) override { values_[index] = value; }
    void setText(FFUInt32, const std::string&) override {}

private:
    std::vector<ParameterRecord> records_;
    std::map<FFUInt32, float> values_;
    std::string none_;
};

// Timestamps are 0 because these events do not go to the clock.
MidiEvent cc(int number, int value, int channel = 1) {
    return {MidiEventKind::ControlChange, channel, number, value, 0.0};
}
MidiEvent note(int number, int channel = 1) { return {MidiEventKind::NoteOn, channel, number, 100, 0.0}; }

// A file that cannot be opened reads as an empty string.
std::string readAll(const std::string& path) {
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// A session whose look file is in a folder of its own, where midi.map goes.
struct Session {
    // Any midi.map left by an earlier run is removed first, so only the text given here is read.
    // The look path points into the folder because midi.map is read from beside the look. The
    // router is built after the controller because it is given that controller and the port.
    explicit Session(const std::string& name, const std::string& mapText = "") {
        folder = ::testing::TempDir() + "midi-" + name;
        mkdir(folder.c_str(), 0755);
        std::remove((folder + "/midi.map").c_str());
        if (!mapText.empty()) std::ofstream(folder + "/midi.map") << mapText;
        options.look = folder + "/show.look";
        plugin.identity.name = "Probe";
        plugin.parameters = toolkit::ParameterTable(parameters());
        controller = std::make_unique<live::LiveController>(options, plugin, port, 64, 36, [] { return 0.0; });
        router = std::make_unique<live::MidiRouter>(*controller, port);
    }
    std::string mapFile() const { return readAll(folder + "/midi.map"); }
    // The notices are joined one per line so a test can search them for a single message.
    std::string notices() {
        std::string all;
        for (const live::Notice& notice : controller->notices()) all += notice.text + "\n";
        return all;
    }

    std::string folder;
    live::LiveOptions options;
    toolkit::LoadedPlugin plugin;
    // The port is declared before the controller and router, so it exists before they are built to
    // use it.
    TableParameters port{parameters()};
    std::unique_ptr<live::LiveController> controller;
    std::unique_ptr<live::MidiRouter> router;
};

// The low nibble of the status byte is the channel minus one, so 0xBF is channel 16 and 0x92 a
// note on channel 3. Only control changes, notes with a velocity, clock and start become events;
// note-offs, a note-on at velocity 0, pitch bend and stop do not, and neither does a short message
// or a data byte with the top bit set. The timestamp passes through unchanged.
TEST(LiveMidiMessages, ControlChangesNotesAndTheClockBecomeEventsTheRestNothing) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        std::optional<MidiEvent> expected;
    };
    const Case cases[] = {
        {"CC 21 = 100 on channel 1", {0xB0, 21, 100}, MidiEvent{MidiEventKind::ControlChange, 1, 21, 100, 0}},
        {"CC on channel 16", {0xBF, 7, 0}, MidiEvent{MidiEventKind::ControlChange, 16, 7, 0, 0}},
        {"note-on", {0x92, 60, 90}, MidiEvent{MidiEventKind::NoteOn, 3, 60, 90, 0}},
        {"note-on of velocity 0 is a note-off", {0x90, 60, 0}, std::nullopt},
        {"note-off", {0x80, 60, 64}, std::nullopt},
        {"pitch bend", {0xE0, 0, 64}, std::nullopt},
        {"clock", {0xF8}, MidiEvent{MidiEventKind::Clock, 0, 0, 0, 0}},
        {"start", {0xFA}, MidiEvent{MidiEventKind::Start, 0, 0, 0, 0}},
        {"stop", {0xFC}, std::nullopt},
        {"CC cut short", {0xB0, 21}, std::nullopt},
        {"a data byte out of range", {0xB0, 21, 0x80}, std::nullopt},
        {"nothing", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<MidiEvent> event = live::parseMidiMessage(c.bytes.data(), c.bytes.size(), 2.5);
        ASSERT_EQ(event.has_value(), c.expected.has_value()) << c.name;
        if (!event) continue;
        EXPECT_EQ(event->kind, c.expected->kind) << c.name;
        EXPECT_EQ(event->channel, c.expected->channel) << c.name;
        EXPECT_EQ(event->number, c.expected->number) << c.name;
        EXPECT_EQ(event->value, c.expected->value) << c.name;
        EXPECT_EQ(event->seconds, 2.5) << c.name;
    }
}

TEST(LiveMidiMappings, AControlScalesOntoTheRangeTheChoicesOrTheSwitchOfWhatItRuns) {
    Session session("values");
    const live::CommandTable& commands = session.controller->commands();
    // Mirror starts on so the note case shows a toggle down to 0.
    session.port.setValue(2, 1.0f);  // Mirror on: a note turns it off
    struct Case {
        const char* command;
        MidiEvent event;
        std::optional<float> expected;  // nullopt: the event does nothing; NAN: runs without a value
    };
    // NAN marks a command that runs without a number; isnan is used because NAN never compares
    // equal.
    const float bare = NAN;
    // A CC of 0 to 127 spans the parameter's range: 127 / 3 is 42 in integer division, giving 1 +
    // 3 × 42/127 ≈ 1.99. Steps 64 lands on 5. Style's three choices split at 43, Mirror switches
    // at 64, and bpm spans 20 to 300. tap takes a note or a full CC but not a low one, so a
    // button's release does nothing. A text command such as look/file takes nothing from a CC.
    const Case cases[] = {
        {"param/Amount", cc(1, 0), 1.0f},
        {"param/Amount", cc(1, 127), 4.0f},
        {"param/Amount", cc(1, 127 / 3), 1.0f + 3.0f * 42.0f / 127.0f},
        {"param/Steps", cc(1, 64), 5.0f},  // an integer parameter gets whole numbers
        {"param/Style", cc(1, 0), 0.0f},
        {"param/Style", cc(1, 42), 0.0f},
        {"param/Style", cc(1, 43), 1.0f},
        {"param/Style", cc(1, 127), 2.0f},
        {"param/Mirror", cc(1, 63), 0.0f},
        {"param/Mirror", cc(1, 64), 1.0f},
        {"param/Mirror", note(36), 0.0f},  // a note toggles: it was on
        {"param/Reset", note(36), 1.0f},   // a note presses an event
        {"param/Reset", cc(1, 127), 1.0f},
        {"bpm", cc(1, 0), 20.0f},
        {"bpm", cc(1, 127), 300.0f},
        {"tap", note(36), bare},
        {"tap", cc(1, 127), bare},
        {"tap", cc(1, 10), std::nullopt},  // a button's release does not tap again
        {"look/load", note(36), bare},
        {"source", note(36), bare},        // a switch toggles on a note
        {"source", cc(1, 100), 1.0f},
        {"source", cc(1, 0), 0.0f},
        {"look/file", cc(1, 100), std::nullopt},
    };
    for (const Case& c : cases) {
        const live::Command* command = commands.find(c.command);
        ASSERT_NE(command, nullptr) << c.command;
        const std::optional<live::CommandInput> input = live::midiCommandInput(c.event, *command, session.port.records());
        const std::string name = std::string(c.command) + " value " + std::to_string(c.event.value);
        ASSERT_EQ(input.has_value(), c.expected.has_value()) << name;
        if (!input) continue;
        EXPECT_FALSE(input->text) << name;
        if (std::isnan(*c.expected)) {
            EXPECT_FALSE(input->number) << name;
        } else {
            ASSERT_TRUE(input->number) << name;
            EXPECT_NEAR(*input->number, *c.expected, 1e-4) << name;
        }
        // Every value produced must also be accepted by the command it is meant for.
        EXPECT_FALSE(live::argumentProblem(*command, *input)) << name << ": the command must take it";
    }
}

TEST(LiveMidiMappings, TheFileReadsBackWhatItWroteAndSkipsWhatItCannotRead) {
    const live::ParsedMidiMap parsed = live::parseMidiMap(
        "# a comment\n"
        "cc 1 21 = param/Flow\n"
        "\n"
        "note 10 36 = tap   # the pad\n"
        "cc 1 21 = param/Dry Wet\n"  // the same control again: the later line wins
        "cc 17 1 = bpm\n"
        "cc 1 128 = bpm\n"
        "knob 1 2 = bpm\n"
        "cc 1 = bpm\n"
        "cc 1 2 3 = bpm\n"
        "cc 1 2 bpm\n"
        "note 1 2 =\n");
    ASSERT_EQ(parsed.map.mappings().size(), 2u);
    const live::MidiMapping* flow = parsed.map.find({MidiControlKind::ControlChange, 1, 21});
    ASSERT_NE(flow, nullptr);
    EXPECT_EQ(flow->command, "param/Dry Wet");
    const live::MidiMapping* pad = parsed.map.find({MidiControlKind::Note, 10, 36});
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(pad->command, "tap");
    // A control is found by kind as well as channel and number.
    EXPECT_EQ(parsed.map.find({MidiControlKind::Note, 1, 21}), nullptr) << "a note is not the CC of its number";
    ASSERT_EQ(parsed.problems.size(), 7u);
    // Each problem starts with its line number, counting the comment and blank lines.
    EXPECT_EQ(parsed.problems.front().rfind("line 6:", 0), 0u) << parsed.problems.front();
    EXPECT_EQ(parsed.problems.back().rfind("line 12:", 0), 0u) << parsed.problems.back();

    // The map written out must parse back with no problems and the same mappings; searching with a
    // leading newline checks that each mapping starts a line of its own.
    const std::string written = live::formatMidiMap(parsed.map);
    EXPECT_NE(written.find("\ncc 1 21 = param/Dry Wet\n"), std::string::npos) << written;
    EXPECT_NE(written.find("\nnote 10 36 = tap\n"), std::string::npos) << written;
    const live::ParsedMidiMap again = live::parseMidiMap(written);
    EXPECT_TRUE(again.problems.empty());
    EXPECT_EQ(again.map.mappings().size(), 2u);
}

TEST(LiveMidiRouter, MappedControlsRunTheirCommandsFromTheFileBesideTheLook) {
    // The third line is unreadable: it is reported as a notice and the two mappings before it
    // still load.
    Session session("mapped", "cc 1 21 = param/Amount\nnote 2 36 = param/Mirror\nthis is not a mapping\n");
    EXPECT_NE(session.notices().find("midi.map: skipped line 3"), std::string::npos) << session.notices();
    // CC 21 at 127 on channel 1 puts Amount at its maximum, 4.
    session.router->handle(cc(21, 127));
    EXPECT_FLOAT_EQ(session.port.value(1), 4.0f);
    // Both the channel and the number have to match before a mapping is used.
    session.router->handle(cc(21, 127, 2));  // another channel, not mapped
    session.router->handle(cc(22, 0));
    EXPECT_FLOAT_EQ(session.port.value(1), 4.0f);
    // The mapped note toggles Mirror from its starting 0 to 1, and a second press turns it back to
    // 0.
    session.router->handle(note(36, 2));
    EXPECT_FLOAT_EQ(session.port.value(2), 1.0f);
    session.router->handle(note(36, 2));
    EXPECT_FLOAT_EQ(session.port.value(2), 0.0f);
}

TEST(LiveMidiRouter, LearningMapsTheNextControlToThePanelsLastAndWritesTheFile) {
    // A control that arrives in learn mode with nothing touched maps nothing and leaves learning
    // on.
    Session session("learn");
    // Nothing touched yet: a control that arrives while learning maps nothing.
    session.controller->commands().run("midi/learn");
    session.router->handle(cc(21, 10));
    EXPECT_TRUE(session.router->map().mappings().empty());
    EXPECT_TRUE(session.controller->midiLearning());

    // Once a panel control has been touched, the next MIDI control maps to it, ends learning,
    // posts a notice and rewrites midi.map; the learnt message's own value is not applied, so
    // Amount stays at its starting 1.
    session.controller->touchedOnPanel("param/Amount");
    session.router->handle(cc(21, 10));
    EXPECT_FALSE(session.controller->midiLearning()) << "learning ends with the mapping";
    EXPECT_NE(session.notices().find("MIDI CC 21 on channel 1 \u2192 Amount"), std::string::npos) << session.notices();
    EXPECT_FLOAT_EQ(session.port.value(1), 1.0f) << "the control that is learnt does not also move the parameter";
    EXPECT_NE(session.mapFile().find("\ncc 1 21 = param/Amount\n"), std::string::npos) << session.mapFile();
    session.router->handle(cc(21, 127));
    EXPECT_FLOAT_EQ(session.port.value(1), 4.0f);

    // The same control learnt again moves to its new target only.
    session.controller->touchedOnPanel("tap");
    session.controller->commands().run("midi/learn");
    session.router->handle(cc(21, 0));
    EXPECT_EQ(session.router->map().mappings().size(), 1u);
    EXPECT_EQ(session.mapFile().find("param/Amount"), std::string::npos) << session.mapFile();
    EXPECT_NE(session.mapFile().find("\ncc 1 21 = tap\n"), std::string::npos) << session.mapFile();

    // A second session in the same folder starts with the file's mappings.
    session.router = std::make_unique<live::MidiRouter>(*session.controller, session.port);
    ASSERT_NE(session.router->map().find({MidiControlKind::ControlChange, 1, 21}), nullptr);
}

// Pads for looks: a look's row on the panel or its fade button is a target, and the mapping keeps the look's
// name (which may hold spaces), so a press recalls or fades to it wherever the folder's order puts it.
TEST(LiveMidiRouter, PadsRecallAndFadeToLooksByTheirNames) {
    // The folder name matches the session's below, so these two files are the looks in the
    // session's bank.
    const std::string folder = ::testing::TempDir() + "midi-looks";
    mkdir(folder.c_str(), 0755);
    std::ofstream(folder + "/a-calm.look") << "Amount = 2\n";
    std::ofstream(folder + "/Sunset Glow.look") << "Amount = 3\n";
    // A mapped look command names the look, not its place in the folder, and the name may hold a
    // space.
    Session session("looks", "note 10 40 = look/recall Sunset Glow\ncc 1 30 = look/fade a-calm\n");
    ASSERT_EQ(session.controller->bank().size(), 2u);
    session.router->handle(note(40, 10));
    EXPECT_EQ(session.controller->currentLook(), "Sunset Glow") << session.notices();
    // A CC counts as a press only at 64 or more, so 20 does not start the fade.
    session.router->handle(cc(30, 20));
    EXPECT_FALSE(session.controller->fading()) << "a CC below 64 is no press";
    session.router->handle(cc(30, 100));
    EXPECT_TRUE(session.controller->fading()) << session.notices();

    // A look's row can be learnt like any target; learning a new pad leaves the existing look
    // mapping in the file.
    session.controller->touchedOnPanel("look/recall a-calm");
    session.controller->commands().run("midi/learn");
    session.router->handle(note(41, 10));
    EXPECT_NE(session.mapFile().find("\nnote 10 41 = look/recall a-calm\n"), std::string::npos) << session.mapFile();
    EXPECT_NE(session.mapFile().find("\nnote 10 40 = look/recall Sunset Glow\n"), std::string::npos);
    session.router->handle(note(40, 10));
    EXPECT_EQ(session.controller->currentLook(), "Sunset Glow");
    session.router->handle(note(41, 10));
    EXPECT_EQ(session.controller->currentLook(), "a-calm");

    // Something that names no command is not learnt.
    session.controller->touchedOnPanel("look/nowhere a-calm");
    session.controller->commands().run("midi/learn");
    session.router->handle(note(43, 10));
    EXPECT_EQ(session.router->map().find({MidiControlKind::Note, 10, 43}), nullptr);
    // The look files are removed by hand; the next session with this name removes its midi.map
    // itself.
    std::remove((folder + "/a-calm.look").c_str());
    std::remove((folder + "/Sunset Glow.look").c_str());
}

// Ticks at `bpm` from `start`, each off by up to `jitter` seconds (a fixed pseudo-random pattern).
std::vector<double> ticks(double bpm, double start, int count, double jitter) {
    // The same seed each call makes the jitter pattern repeat exactly from one run to the next.
    std::vector<double> at;
    unsigned seed = 12345;
    for (int i = 0; i < count; ++i) {
        // A fixed linear congruential step; bits 16 to 30 of the seed are scaled onto -1 to 1,
        // then times the jitter.
        seed = seed * 1103515245u + 12345u;
        const double offset = jitter * ((static_cast<double>((seed >> 16) & 0x7FFF) / 0x7FFF) * 2.0 - 1.0);
        // Ticks are spaced 60 / bpm / kTicksPerBeat seconds apart; at MIDI clock's standard 24
        // ticks a quarter note, 128 BPM gives about 19.5 ms.
        at.push_back(start + i * 60.0 / bpm / live::MidiClock::kTicksPerBeat + offset);
    }
    return at;
}

TEST(LiveMidiClock, TheTempoOfASteadyClockHoldsWithinHalfABpmThroughItsJitter) {
    struct Case {
        double bpm;
        double jitter;  // seconds
        // In a stall, ticks held, held+1 … held+5 all take the time of tick held+6, so seven ticks
        // arrive at once.
        int stalls;     // every 20th tick held back: it and the next 5 arrive together, 6 ticks late
    };
    const Case cases[] = {{128.0, 0.0, 0}, {128.0, 0.003, 0}, {90.0, 0.003, 0}, {174.0, 0.002, 0},
                          {60.0, 0.005, 0},  {128.0, 0.003, 1}, {90.0, 0.0, 1}};
    for (const Case& c : cases) {
        live::MidiClock clock;
        std::vector<double> reports;
        // 24 × 16 ticks is sixteen beats, and the first beat gives no tempo, so fifteen come back.
        std::vector<double> at = ticks(c.bpm, 10.0, 24 * 16, c.jitter);
        if (c.stalls)
            for (size_t held = 0; held + 6 < at.size(); held += 20)
                for (size_t i = held; i < held + 6; ++i) at[i] = at[held + 6];
        for (double tick : at)
            if (std::optional<double> bpm = clock.tick(tick)) reports.push_back(*bpm);
        ASSERT_EQ(reports.size(), 15u) << c.bpm << ": one tempo a beat after the first";
        for (double bpm : reports)
            EXPECT_NEAR(bpm, c.bpm, 0.5) << c.bpm << " BPM with jitter " << c.jitter << (c.stalls ? " and stalls" : "");
    }
}

TEST(LiveMidiClock, AStoppedClockLeavesTheTempoAndARestartCountsAfresh) {
    Session session("clock");
    // The ticks go through the router, so the tempo is read back from the controller, not the
    // clock.
    const auto play = [&](double bpm, double start, int count) {
        for (double at : ticks(bpm, start, count, 0.0)) session.router->handle({MidiEventKind::Clock, 0, 0, 0, at});
    };
    play(128.0, 1.0, 24 * 4);
    EXPECT_NEAR(session.controller->bpm(), 128.0, 0.01);
    // Stopped for 5 s, then a beat less one tick at 90: the gap is no interval, and no tempo comes yet.
    play(90.0, 7.0, 24);
    EXPECT_NEAR(session.controller->bpm(), 128.0, 0.01);
    // The next two ticks start one full beat at 90 after 7.0, at 7.0 + 60/90 ≈ 7.667, which
    // completes the beat and reports 90.
    play(90.0, 7.0 + 24 * 60.0 / 90.0 / 24, 2);
    EXPECT_NEAR(session.controller->bpm(), 90.0, 0.01);
    // Start begins the count again.
    session.router->handle({MidiEventKind::Start, 0, 0, 0, 20.0});
    play(140.0, 20.0, 24);
    EXPECT_NEAR(session.controller->bpm(), 90.0, 0.01);
    play(140.0, 20.0 + 60.0 / 140.0, 1);
    EXPECT_NEAR(session.controller->bpm(), 140.0, 0.01);
}

}  // namespace
