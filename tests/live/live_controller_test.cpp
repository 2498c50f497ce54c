// The live session's controller without a window: the command table that keys, the panel and remote control
// share, and what its commands do to a plug-in's parameters, the switches, the tempo, looks and notices.
#include "tests/live/parameter_record_fixture.h"
#include "toolkit/look_file.h"
#include "tools/live/command_table.h"
#include "tools/live/key_bindings.h"
#include "tools/live/live_controller.h"
#include "tools/live/parameter_mirror.h"
#include "tools/live/window_size.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <unistd.h>

namespace {

using ffglhost::ParameterRecord;
using live::CommandArgument;
using live::CommandInput;

// Short wrapper so the tables below read as one call per parameter.
ParameterRecord record(FFUInt32 index, const std::string& name, FFUInt32 type, float defaultValue, float minimum,
                       float maximum) {
    return live_test::parameterRecord(index, name, type, defaultValue, minimum, maximum);
}

// Four parameters covering the option, standard, text and buffer types; their indices 0 to 3 are
// what the tests pass to port.value and port.text.
std::vector<ParameterRecord> parameters() {
    std::vector<ParameterRecord> p;
    // As some plug-ins declare them: a range of 0 to 1, elements numbered from 0.
    ParameterRecord style = record(0, "Style", ffgl::kTypeOption, 0, 0, 1);
    // Style's elements run to 2 while its declared range stops at 1; the tests expect
    // "param/Style" with 2 to store 2, so option values are not clamped to the range.
    style.elements = {{"Plain", 0.0f}, {"Bold", 1.0f}, {"Wild", 2.0f}};
    style.elementCount = 3;
    p.push_back(style);
    p.push_back(record(1, "Amount", ffgl::kTypeStandard, 2.5f, 1, 4));
    ParameterRecord title = record(2, "Title", ffgl::kTypeText, 0, 0, 1);
    // A text parameter has no float default, so TableParameters starts its value at 0 and its text
    // at "hello".
    title.defaultFloat.reset();
    title.defaultText = "hello";
    p.push_back(title);
    // The controller makes no param/ command for this buffer parameter.
    ParameterRecord fft = record(3, "Audio FFT", ffgl::kTypeBuffer, 0, 0, 1);
    fft.elementCount = 64;
    p.push_back(fft);
    return p;
}

// The plug-in's side as a plain table: what was set is what reads back.
class TableParameters : public live::ParameterPort {
public:
    // Seeds a value and a text for every declared index from the defaults, so reading any declared
    // parameter succeeds before anything is set.
    explicit TableParameters(std::vector<ParameterRecord> records) : records_(std::move(records)) {
        for (const ParameterRecord& r : records_) {
            values_[r.index] = r.defaultFloat.value_or(0.0f);
            texts_[r.index] = r.defaultText.value_or("");
        }
    }
    const std::vector<ParameterRecord>& records() const override { return records_; }
    // at() throws std::out_of_range for an index that was never declared instead of inserting one.
    float value(FFUInt32 index) const override { return values_.at(index); }
    const std::string& text(FFUInt32 index) const override { return texts_.at(index); }
    // The display is the stored text, so a number parameter displays its text default, which is
    // empty.
    const std::string& display(FFUInt32 index) const override { return texts_.at(index); }
    // Each value write appends its index, in call order; the tests read writes to check that
    // choices go in before values. Text writes are not recorded.
    void setValue(FFUInt32 index, float value) override {
        values_[index] = value;
        writes.push_back(index);
    }
    void setText(FFUInt32 index, const std::string& text) override { texts_[index] = text; }
    std::vector<FFUInt32> writes;

private:
    std::vector<ParameterRecord> records_;
    std::map<FFUInt32, float> values_;
    std::map<FFUInt32, std::string> texts_;
};

// The controller is declared last, so the options, plugin, port and clock it refers to are
// constructed before it. Its clock lambda reads clock on each call, so a test moves time by
// assigning f.clock.
struct Fixture {
    Fixture() {
        plugin.identity.name = "Probe";
        plugin.parameters = toolkit::ParameterTable(parameters());
        options.snapshotFolder = ::testing::TempDir();
    }
    live::LiveOptions options;
    toolkit::LoadedPlugin plugin;
    TableParameters port{parameters()};
    double clock = 0.0;
    live::LiveController controller{options, plugin, port, 64, 36, [this] { return clock; }};

    // nullopt means the command was accepted; otherwise the text says why it was refused.
    std::optional<std::string> run(const std::string& name, CommandInput input = {}) {
        return controller.commands().run(name, input);
    }
    // find's result is dereferenced unchecked, so this may only be called with the name of a
    // command that exists.
    std::string current(const std::string& name) { return controller.commands().find(name)->current(); }
};

// A CommandInput is {number, text}; each helper fills exactly one side.
CommandInput number(float value) { return {value, std::nullopt}; }
CommandInput text(std::string value) { return {std::nullopt, std::move(value)}; }

// Five commands, one per argument kind, that only count their runs. A number argument refuses NaN
// and infinity, no kind accepts a number and a text together, and an unknown name is refused like
// a bad argument.
TEST(LiveCommands, EachCommandTakesOnlyTheValueItsArgumentAllows) {
    int runs = 0;
    live::CommandTable table;
    const CommandArgument kinds[] = {CommandArgument::None, CommandArgument::Number, CommandArgument::Text,
                                     CommandArgument::OptionalNumber, CommandArgument::OptionalText};
    const char* names[] = {"none", "number", "text", "optional-number", "optional-text"};
    // The empty string and the trailing {} fill the command's other fields.
    for (int i = 0; i < 5; ++i) table.add({names[i], "", kinds[i], [&](const CommandInput&) { ++runs; }, {}});
    struct Case {
        const char* name;
        CommandInput input;
        bool accepted;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {"none", {}, true},
        {"none", number(1), false},
        {"number", number(0.5f), true},
        {"number", {}, false},
        {"number", text("0.5"), false},
        {"number", number(nan), false},
        {"number", number(std::numeric_limits<float>::infinity()), false},
        {"text", text("a"), true},
        {"text", {}, false},
        {"text", number(1), false},
        {"optional-number", {}, true},
        {"optional-number", number(1), true},
        {"optional-number", text("on"), false},
        {"optional-text", {}, true},
        {"optional-text", text("x.look"), true},
        {"optional-text", number(2), false},
        {"number", {1.0f, std::string("1")}, false},
        {"nothing-by-this-name", {}, false},
    };
    for (const Case& c : cases) {
        const int before = runs;
        const std::optional<std::string> problem = table.run(c.name, c.input);
        EXPECT_EQ(!problem.has_value(), c.accepted) << c.name << ": " << problem.value_or("accepted");
        // A refused command's action must never run; an accepted one runs exactly once.
        EXPECT_EQ(runs - before, c.accepted ? 1 : 0) << c.name << ": a refused command must not run";
        if (problem) {
            // Every refusal names the command, an unknown name included.
            EXPECT_NE(problem->find(c.name), std::string::npos) << *problem;
        }
    }
    // A command added again under its name replaces the first.
    table.add({"none", "", CommandArgument::Number, [&](const CommandInput&) { runs += 10; }, {}});
    // The replacement takes a number, which the first "none" refused, and the table still holds
    // five commands.
    EXPECT_TRUE(table.run("none", number(1)) == std::nullopt);
    EXPECT_EQ(table.commands().size(), 5u);
}

// Each key binding must name a command in the controller's table that accepts the binding's
// number, and keysHelp must list the key followed by its description.
TEST(LiveCommands, EveryKeyRunsACommandOfTheSessionWithAValueItTakes) {
    Fixture f;
    for (const live::KeyBinding& binding : live::keyBindings()) {
        const live::Command* command = f.controller.commands().find(binding.command);
        ASSERT_NE(command, nullptr) << binding.keyName << " names '" << binding.command << "'";
        EXPECT_EQ(live::argumentProblem(*command, {binding.number, std::nullopt}), std::nullopt) << binding.keyName;
        EXPECT_NE(live::keysHelp().find(std::string(binding.keyName) + " " + binding.what), std::string::npos);
    }
    ASSERT_NE(live::bindingFor(GLFW_KEY_S, 0), nullptr);
    EXPECT_STREQ(live::bindingFor(GLFW_KEY_S, 0)->command, "snapshot");
    // Ctrl+S and Ctrl+Shift+S both give look/save, so Shift makes no difference to that binding.
    EXPECT_STREQ(live::bindingFor(GLFW_KEY_S, GLFW_MOD_CONTROL)->command, "look/save");
    EXPECT_STREQ(live::bindingFor(GLFW_KEY_S, GLFW_MOD_CONTROL | GLFW_MOD_SHIFT)->command, "look/save");
    EXPECT_EQ(live::bindingFor(GLFW_KEY_Q, 0), nullptr);  // quitting takes Ctrl
    EXPECT_EQ(live::bindingFor(GLFW_KEY_Z, 0), nullptr);
}

// A switch run without a value flips it; run with a number it is set, so "panel" with 1 twice
// leaves the panel shown. A switch's current value reads "0" or "1".
TEST(LiveCommands, SwitchesToggleWithoutAValueAndFollowOne) {
    Fixture f;
    ASSERT_TRUE(f.controller.panelShown());
    EXPECT_EQ(f.run("panel"), std::nullopt);
    EXPECT_FALSE(f.controller.panelShown());
    EXPECT_EQ(f.current("panel"), "0");
    EXPECT_EQ(f.run("panel", number(1)), std::nullopt);
    EXPECT_EQ(f.run("panel", number(1)), std::nullopt);  // set, not toggled
    EXPECT_TRUE(f.controller.panelShown());
    EXPECT_EQ(f.run("source", number(1)), std::nullopt);
    EXPECT_TRUE(f.controller.showingSource());
    EXPECT_EQ(f.run("fullscreen", number(0)), std::nullopt);  // Esc while windowed changes nothing
    EXPECT_FALSE(f.controller.fullscreenWanted());
    EXPECT_FALSE(f.controller.quitRequested());
    EXPECT_EQ(f.run("quit"), std::nullopt);
    EXPECT_TRUE(f.controller.quitRequested());
    // takeSnapshotRequest returns whether a snapshot was asked for and clears the request.
    EXPECT_FALSE(f.controller.takeSnapshotRequest());
    EXPECT_EQ(f.run("snapshot"), std::nullopt);
    EXPECT_TRUE(f.controller.takeSnapshotRequest());
    EXPECT_FALSE(f.controller.takeSnapshotRequest());  // once
}

// Amount is clamped to its 1 to 4 range: 40 is stored as 4 and -3 as 1, and current gives the
// stored value as "3.25". Style accepts 2, beyond its declared range.
TEST(LiveCommands, ParameterSettersReachThePlugInInItsOwnRange) {
    Fixture f;
    EXPECT_EQ(f.run("param/Amount", number(3.25f)), std::nullopt);
    EXPECT_FLOAT_EQ(f.port.value(1), 3.25f);
    EXPECT_EQ(f.current("param/Amount"), "3.25");
    EXPECT_EQ(f.run("param/Amount", number(40.0f)), std::nullopt);
    EXPECT_FLOAT_EQ(f.port.value(1), 4.0f);
    EXPECT_EQ(f.run("param/Amount", number(-3.0f)), std::nullopt);
    EXPECT_FLOAT_EQ(f.port.value(1), 1.0f);
    EXPECT_EQ(f.run("param/Style", number(2)), std::nullopt);
    EXPECT_FLOAT_EQ(f.port.value(0), 2.0f);
    EXPECT_EQ(f.run("param/Title", text("bonjour")), std::nullopt);
    EXPECT_EQ(f.port.text(2), "bonjour");
    EXPECT_EQ(f.current("param/Title"), "bonjour");
    // Each parameter command takes only its own kind: text for Title, a number for Amount.
    EXPECT_NE(f.run("param/Title", number(1)), std::nullopt);
    EXPECT_NE(f.run("param/Amount", text("loud")), std::nullopt);
    // The spectrum is the host's to fill.
    EXPECT_EQ(f.controller.commands().find("param/Audio FFT"), nullptr);
}

// bpm caps at TapTempo::kMaximumBpm. Two taps 0.5 s apart give 60 / 0.5 = 120 BPM, and the
// downbeat is put at the first tap's time, 10.0. current shows the tempo with one decimal.
TEST(LiveCommands, TempoFromTheNumberOrFromTaps) {
    Fixture f;
    EXPECT_EQ(f.run("bpm", number(140)), std::nullopt);
    EXPECT_DOUBLE_EQ(f.controller.bpm(), 140.0);
    EXPECT_EQ(f.current("bpm"), "140.0");
    EXPECT_EQ(f.run("bpm", number(9000)), std::nullopt);
    EXPECT_DOUBLE_EQ(f.controller.bpm(), live::TapTempo::kMaximumBpm);
    f.clock = 10.0;
    f.run("tap");
    f.clock = 10.5;
    f.run("tap");
    EXPECT_NEAR(f.controller.bpm(), 120.0, 1e-9);
    EXPECT_DOUBLE_EQ(f.controller.downbeat(), 10.0);
    ASSERT_FALSE(f.controller.notices().empty());
    EXPECT_EQ(f.controller.notices().back().text, "tempo 120.0 BPM");
    f.clock = 10.5 + 4.5;  // notices go after a few seconds
    // Notices are filtered by the clock when read, so moving the clock alone expires the tempo
    // notice.
    EXPECT_TRUE(f.controller.notices().empty());
}

// Saving and loading go through commands that answer nullopt even when the file work fails;
// failures show as notices instead. On load Style is written first and at once, while Amount waits
// for afterFrame.
TEST(LiveCommands, ALookSavedAndLoadedBringsTheValuesBackChoicesFirst) {
    Fixture f;
    const std::string path = ::testing::TempDir() + "/live-controller-test.look";
    // Clears any file at the path, so the save starts from nothing.
    std::remove(path.c_str());
    f.run("param/Style", number(1));
    f.run("param/Amount", number(3.5f));
    f.run("param/Title", text("saved"));
    // look/file sets the path that look/save and look/load use when given no argument.
    EXPECT_EQ(f.run("look/file", text(path)), std::nullopt);
    EXPECT_EQ(f.run("look/save"), std::nullopt);
    ASSERT_EQ(f.controller.notices().back().text, "saved look " + path);

    f.run("param/Style", number(2));
    f.run("param/Amount", number(1.5f));
    f.run("param/Title", text("changed"));
    // Cleared so that only the load's writes are examined below.
    f.port.writes.clear();
    EXPECT_EQ(f.run("look/load"), std::nullopt);
    EXPECT_FLOAT_EQ(f.port.value(0), 1.0f);
    // The value waits for the plug-in's next frame, so that the style's preset cannot overwrite it.
    EXPECT_FLOAT_EQ(f.port.value(1), 1.5f);
    f.controller.afterFrame();
    EXPECT_FLOAT_EQ(f.port.value(1), 3.5f);
    EXPECT_EQ(f.port.text(2), "saved");
    ASSERT_FALSE(f.port.writes.empty());
    EXPECT_EQ(f.port.writes.front(), 0u);

    // A file that is not a look is reported and left alone.
    {
        std::FILE* other = std::fopen(path.c_str(), "w");
        ASSERT_NE(other, nullptr);
        std::fputs("not a look\n", other);
        std::fclose(other);
    }
    // Saving over a file that is not a look is refused; the notice starts with "cannot save the
    // look" (rfind from 0 checks a prefix).
    EXPECT_EQ(f.run("look/save", text(path)), std::nullopt);
    EXPECT_EQ(f.controller.notices().back().text.rfind("cannot save the look", 0), 0u);
    // With the file removed, loading it gives a notice starting with "cannot load the look".
    std::remove(path.c_str());
    EXPECT_EQ(f.run("look/load", text(path)), std::nullopt);
    EXPECT_EQ(f.controller.notices().back().text.rfind("cannot load the look", 0), 0u);
}

// --- the looks folder: recall, crossfades and keyframe tracks ------------------------------------------------

std::vector<ParameterRecord> parametersWithEvent() {
    // Adds an event parameter at index 4, which the keyed look's track fires.
    std::vector<ParameterRecord> p = parameters();
    ParameterRecord reset = record(4, "Reset", ffgl::kTypeEvent, 0, 0, 1);
    p.push_back(reset);
    return p;
}

// looks names the folder the controller reads as its bank of looks.
live::LiveOptions bankOptions(const std::string& folder) {
    live::LiveOptions options;
    options.looks = folder;
    options.snapshotFolder = ::testing::TempDir();
    return options;
}

// A session whose looks folder holds two looks and one with keys, and a note that is no look.
struct BankSession {
    // mkdtemp replaces the XXXXXX in the writable array with a unique name; the helper aborts on
    // any failure because a member initialiser has no way to report one.
    static std::string makeFolder() {
        char pattern[] = "/tmp/live-bank-test.XXXXXX";
        if (!mkdtemp(pattern)) std::abort();
        const std::string folder = pattern;
        const auto write = [&](const char* name, const char* text) {
            std::FILE* out = std::fopen((folder + "/" + name).c_str(), "w");
            if (!out) std::abort();
            std::fputs(text, out);
            std::fclose(out);
        };
        // Look lines are "Name = value": a choice by element name, a number, or quoted text.
        write("1-calm.look", "Style = Bold\nAmount = 1.5\nTitle = \"calm\"\n");
        write("2-wild.look", "Style = Wild\nAmount = 3.5\nTitle = \"wild\"\n");
        // The [keys] section gives Amount keys as time:value, from 1 at 0 s to 4 at 4 s, so 2 s in
        // gives 2.5; Reset = 1 is a key at 1 s.
        write("3-keyed.look", "Amount = 1.5\n\n[keys]\nAmount = 0:1, 4:4\nReset = 1\n");
        // Not a .look file, so the bank holds three looks, ordered by file name.
        write("notes.txt", "not a look\n");
        return folder;
    }
    BankSession() { plugin.parameters = toolkit::ParameterTable(parametersWithEvent()); }
    // Removes the folder and every file in it.
    ~BankSession() { std::filesystem::remove_all(folder); }

    // Declared before options because bankOptions needs the folder's name, and members are
    // initialised in declaration order.
    std::string folder = makeFolder();
    live::LiveOptions options = bankOptions(folder);
    toolkit::LoadedPlugin plugin;
    TableParameters port{parametersWithEvent()};
    double clock = 0.0;
    live::LiveController controller{options, plugin, port, 64, 36, [this] { return clock; }};

    std::optional<std::string> run(const std::string& name, CommandInput input = {}) {
        return controller.commands().run(name, input);
    }
    // One frame of the session at `seconds`: the controller moves on, the plug-in draws, the values wait no more.
    void frameAt(double seconds) {
        clock = seconds;
        // advance writes choices and fade steps; afterFrame then writes the values that were
        // waiting for the plug-in's frame.
        controller.advance();
        controller.afterFrame();
    }
};

// The digit is the look's position in the bank: digits 1 to 9 recall, Shift with a digit
// crossfades, and 0 has no binding.
TEST(LiveLooks, NumberKeysRecallAndShiftNumberKeysFade) {
    for (int number = 1; number <= 9; ++number) {
        const live::KeyBinding* recall = live::bindingFor(GLFW_KEY_0 + number, 0);
        const live::KeyBinding* fade = live::bindingFor(GLFW_KEY_0 + number, GLFW_MOD_SHIFT);
        ASSERT_NE(recall, nullptr);
        ASSERT_NE(fade, nullptr);
        EXPECT_STREQ(recall->command, "look/recall");
        EXPECT_STREQ(fade->command, "look/fade");
        EXPECT_EQ(recall->number, static_cast<float>(number));
        EXPECT_EQ(fade->number, static_cast<float>(number));
    }
    EXPECT_EQ(live::bindingFor(GLFW_KEY_0, 0), nullptr);
    EXPECT_NE(live::keysHelp().find("1-9 recall look 1-9 of the looks folder, Shift+1-9 crossfade to it"),
              std::string::npos)
        << live::keysHelp();
}

// Positions count from 1, so 2 is bank()[1], "2-wild"; names match regardless of case, so "1-CALM"
// finds "1-calm". Wild is element value 2.
TEST(LiveLooks, ALookIsRecalledByNumberOrByNameChoicesFirst) {
    BankSession s;
    ASSERT_EQ(s.controller.bank().size(), 3u);
    EXPECT_EQ(s.controller.bank()[1].name, "2-wild");
    EXPECT_NE(s.run("look/recall"), std::nullopt);  // a number or a name is needed

    EXPECT_EQ(s.run("look/recall", number(2)), std::nullopt);
    EXPECT_FLOAT_EQ(s.port.value(0), 2.0f);
    EXPECT_FLOAT_EQ(s.port.value(1), 2.5f);  // the value waits for the frame that takes the style
    s.frameAt(0.1);
    EXPECT_FLOAT_EQ(s.port.value(1), 3.5f);
    EXPECT_EQ(s.port.text(2), "wild");
    // current gives the name of the look last recalled.
    EXPECT_EQ(s.controller.commands().find("look/recall")->current(), "2-wild");

    EXPECT_EQ(s.run("look/recall", text("1-CALM")), std::nullopt);
    s.frameAt(0.2);
    EXPECT_FLOAT_EQ(s.port.value(0), 1.0f);
    EXPECT_FLOAT_EQ(s.port.value(1), 1.5f);
    EXPECT_EQ(s.port.text(2), "calm");

    // A look the folder does not have is reported and changes nothing.
    EXPECT_EQ(s.run("look/recall", number(7)), std::nullopt);
    EXPECT_EQ(s.controller.notices().back().text, "no look 7 (looks 1 to 3)");
    // A missing look is a notice, not a refused command, and starts no fade.
    EXPECT_EQ(s.run("look/fade", text("4-missing")), std::nullopt);
    EXPECT_EQ(s.controller.notices().back().text, "no look '4-missing' in the looks folder");
    EXPECT_FALSE(s.controller.fading());
    EXPECT_FLOAT_EQ(s.port.value(1), 1.5f);
}

// A 4 s fade from 10 s: Amount moves linearly, 2.5 + (3.5 - 2.5) × 1/4 = 2.75 at 11 s and 2.975 at
// 11.9 s. Style and Title jump together at the halfway point, 12 s, and the fade ends at 14 s.
TEST(LiveLooks, AFadeGlidesTheValuesAndSwitchesTheChoicesHalfway) {
    BankSession s;
    // Sets the length used by fades started afterwards.
    EXPECT_EQ(s.run("fade/seconds", number(4)), std::nullopt);
    s.clock = 10.0;
    EXPECT_EQ(s.run("look/fade", number(2)), std::nullopt);
    ASSERT_TRUE(s.controller.fading());
    struct Point {
        double seconds;
        float style, amount;
        const char* title;
    };
    // From Plain, 2.5 and "hello" to Wild, 3.5 and "wild".
    const Point points[] = {
        {10.0, 0, 2.5f, "hello"}, {11.0, 0, 2.75f, "hello"}, {11.9, 0, 2.975f, "hello"},
        {12.0, 2, 3.0f, "wild"},  {13.0, 2, 3.25f, "wild"},  {14.0, 2, 3.5f, "wild"},
    };
    for (const Point& point : points) {
        s.frameAt(point.seconds);
        EXPECT_FLOAT_EQ(s.port.value(0), point.style) << point.seconds;
        EXPECT_NEAR(s.port.value(1), point.amount, 1e-5) << point.seconds;
        EXPECT_EQ(s.port.text(2), point.title) << point.seconds;
    }
    EXPECT_FALSE(s.controller.fading());
    s.frameAt(20.0);
    EXPECT_FLOAT_EQ(s.port.value(1), 3.5f);
}

// The fade starts at clock 0, so at 1 s it is halfway through 2 s: in one frame, advance writes
// Style first (index 0) and afterFrame then puts Amount at 3.0.
TEST(LiveLooks, TheStyleGoesInBeforeThePlugInsFrameAndTheValuesAfterIt) {
    BankSession s;
    s.run("fade/seconds", number(2));
    s.run("look/fade", number(2));
    s.clock = 1.0;
    s.port.writes.clear();
    s.controller.advance();
    ASSERT_FALSE(s.port.writes.empty());
    EXPECT_EQ(s.port.writes.front(), 0u);
    EXPECT_FLOAT_EQ(s.port.value(0), 2.0f);
    EXPECT_FLOAT_EQ(s.port.value(1), 2.5f);  // not yet: the style's preset comes with the frame
    s.controller.afterFrame();
    EXPECT_NEAR(s.port.value(1), 3.0f, 1e-5);
}

// fade/beats 8 at the default 120 BPM gives 8 × 60 / 120 = 4 s; both currents show two decimals.
// The length is fixed when the fade starts, so after the switch to 60 BPM the fade is still half
// done at 2 s and over at 4 s.
TEST(LiveLooks, BeatsSetLastDecideAtTheTempoOfTheFadesStart) {
    BankSession s;
    s.run("fade/seconds", number(1));
    s.run("fade/beats", number(8));
    EXPECT_DOUBLE_EQ(s.controller.fadeSeconds(), 4.0);  // 8 beats at 120 BPM
    EXPECT_EQ(s.controller.commands().find("fade/seconds")->current(), "4.00");
    EXPECT_EQ(s.controller.commands().find("fade/beats")->current(), "8.00");
    s.run("look/fade", number(2));
    s.run("bpm", number(60));  // a new tempo does not stretch a fade under way
    s.frameAt(2.0);
    EXPECT_NEAR(s.port.value(1), 3.0f, 1e-5);
    s.frameAt(4.0);
    EXPECT_FALSE(s.controller.fading());
    // Setting seconds after beats makes seconds the measure again.
    s.run("fade/seconds", number(0.5f));
    EXPECT_DOUBLE_EQ(s.controller.fadeSeconds(), 0.5);
    EXPECT_FALSE(s.controller.fadeInBeats());
    // No length: the look is recalled at once.
    s.run("fade/seconds", number(0));
    // With zero length the look's Style (Bold, 1) is written at once.
    s.run("look/fade", number(1));
    EXPECT_FALSE(s.controller.fading());
    EXPECT_FLOAT_EQ(s.port.value(0), 1.0f);
}

// At 1 s the hand sets Amount, which then leaves the fade while Style and Title still switch at 2
// s. The next fade starts from the values as they are: from 3.0 at 3 s to 1.5, halfway 2.25 at 5
// s.
TEST(LiveLooks, AParameterMovedDuringAFadeLeavesItAndANewFadeStartsFromWhereTheValuesAre) {
    BankSession s;
    s.run("fade/seconds", number(4));
    s.run("look/fade", number(2));
    s.frameAt(1.0);
    EXPECT_EQ(s.run("param/Amount", number(1.25f)), std::nullopt);
    s.frameAt(3.0);
    EXPECT_FLOAT_EQ(s.port.value(1), 1.25f);
    EXPECT_FLOAT_EQ(s.port.value(0), 2.0f);  // the rest of the fade goes on
    EXPECT_EQ(s.port.text(2), "wild");

    s.run("param/Amount", number(3.0f));
    EXPECT_EQ(s.run("look/fade", number(1)), std::nullopt);  // at 3 s, to 1.5 over 4 s
    s.frameAt(5.0);
    EXPECT_NEAR(s.port.value(1), 2.25f, 1e-5);
    EXPECT_FLOAT_EQ(s.port.value(0), 1.0f);
    s.frameAt(7.0);
    EXPECT_FLOAT_EQ(s.port.value(1), 1.5f);
    EXPECT_EQ(s.port.text(2), "calm");
}

// Tracks are timed from the recall at 100 s. Reset's key at 1 s is written once across frames from
// 100.2 to 101.9 (a write of index 4 is a fire). Amount is 2.5 at 2 s in and 3.25 at 3 s.
TEST(LiveLooks, ALooksTracksPlayFromItsRecallUntilAnotherLookReplacesIt) {
    BankSession s;
    s.clock = 100.0;
    EXPECT_EQ(s.run("look/recall", number(3)), std::nullopt);
    EXPECT_TRUE(s.controller.playingTracks());
    int resets = 0;
    for (const double seconds : {100.2, 100.8, 101.0, 101.4, 101.9}) {
        s.port.writes.clear();
        s.frameAt(seconds);
        for (FFUInt32 index : s.port.writes) resets += index == 4 ? 1 : 0;
    }
    EXPECT_EQ(resets, 1);  // on its key at 1 s, once
    s.frameAt(102.0);
    EXPECT_NEAR(s.port.value(1), 2.5f, 1e-5);
    s.frameAt(103.0);
    EXPECT_NEAR(s.port.value(1), 3.25f, 1e-5);

    // A performer's hand on a keyed parameter takes it from the track.
    s.run("param/Amount", number(1.0f));
    // Without the hand, the track would give 3.625 here.
    s.frameAt(103.5);
    EXPECT_FLOAT_EQ(s.port.value(1), 1.0f);

    // The looks folder's look 2 has no keys: they stop.
    EXPECT_EQ(s.run("look/recall", number(2)), std::nullopt);
    EXPECT_FALSE(s.controller.playingTracks());
    s.frameAt(104.0);
    EXPECT_FLOAT_EQ(s.port.value(1), 3.5f);
    s.frameAt(106.0);
    EXPECT_FLOAT_EQ(s.port.value(1), 3.5f);
}

// The fade to the keyed look runs from 50 s to 52 s; its tracks start only when the fade ends, so
// at 54 s they are 2 s in.
TEST(LiveLooks, AFadedInLooksTracksStartWhenTheFadeArrives) {
    BankSession s;
    s.run("fade/seconds", number(2));
    s.clock = 50.0;
    s.run("look/fade", number(3));
    EXPECT_FALSE(s.controller.playingTracks());
    s.frameAt(51.0);
    EXPECT_NEAR(s.port.value(1), 2.0f, 1e-5);  // halfway from 2.5 to the look's 1.5
    s.frameAt(52.0);
    EXPECT_FALSE(s.controller.fading());
    EXPECT_TRUE(s.controller.playingTracks());
    s.frameAt(54.0);
    EXPECT_NEAR(s.port.value(1), 2.5f, 1e-5);  // 2 s into the track
}

// Loading a look from a file plays its keys from the load's time: 2 s after 10 s gives 2.5.
TEST(LiveLooks, LoadingALookWithKeysPlaysThemAndOneWithoutStopsThem) {
    BankSession s;
    s.clock = 10.0;
    EXPECT_EQ(s.run("look/load", text(s.folder + "/3-keyed.look")), std::nullopt);
    EXPECT_TRUE(s.controller.playingTracks());
    for (const live::Notice& notice : s.controller.notices())
        EXPECT_EQ(notice.text.find("morvanith-render"), std::string::npos) << notice.text;
    s.frameAt(12.0);
    EXPECT_NEAR(s.port.value(1), 2.5f, 1e-5);
    EXPECT_EQ(s.run("look/load", text(s.folder + "/1-calm.look")), std::nullopt);
    EXPECT_FALSE(s.controller.playingTracks());
}

// NumberOrText accepts either kind alone, and refuses no value and both values together.
TEST(LiveLooks, ANumberOrATextIsTheArgumentOfALookCommand) {
    live::Command command{"look/recall", "", CommandArgument::NumberOrText, [](const CommandInput&) {}, {}};
    EXPECT_EQ(live::argumentProblem(command, number(1)), std::nullopt);
    EXPECT_EQ(live::argumentProblem(command, text("calm")), std::nullopt);
    EXPECT_EQ(live::argumentProblem(command, {}), "'look/recall' needs a number or a text");
    EXPECT_NE(live::argumentProblem(command, {1.0f, std::string("calm")}), std::nullopt);
}

}  // namespace

namespace {

// Stands for one frame's answer from the plug-in: appliedThrough is the sequence number of the
// last write that frame had seen, and the displays copy the texts.
live::ParameterReadback readbackOf(std::vector<float> values, std::vector<std::string> texts, uint64_t applied) {
    live::ParameterReadback readback;
    readback.records = parameters();
    readback.values = std::move(values);
    readback.texts = std::move(texts);
    readback.displays = readback.texts;
    readback.appliedThrough = applied;
    return readback;
}

// Writes show at once and hold against any readback whose appliedThrough is below their sequence
// numbers; the numbers start at 1, so the first write is seen at 1 and the second at 2. takeWrites
// empties the queue, and a text write carries no value.
TEST(LiveParameterMirror, AWriteShowsAtOnceAndGivesWayToThePlugInsAnswerOnlyOnceItWasSeen) {
    live::ParameterMirror mirror(readbackOf({0, 2.5f, 0, 0}, {"", "", "hello", ""}, 0));
    mirror.setClock(1.5);
    mirror.setValue(1, 3.0f);
    mirror.setText(2, "typed");
    EXPECT_FLOAT_EQ(mirror.value(1), 3.0f);
    EXPECT_EQ(mirror.text(2), "typed");
    EXPECT_EQ(mirror.writesMade(), 2u);
    EXPECT_EQ(mirror.writesSeen(), 0u);

    // A frame that had not seen the writes yet: the slider stays where the hand put it.
    mirror.follow(readbackOf({0, 2.5f, 0, 0}, {"", "", "hello", ""}, 0));
    EXPECT_FLOAT_EQ(mirror.value(1), 3.0f);
    EXPECT_EQ(mirror.text(2), "typed");

    const std::vector<live::ParameterWrite> writes = mirror.takeWrites();
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].index, 1u);
    EXPECT_FLOAT_EQ(writes[0].value.value_or(-1), 3.0f);
    EXPECT_DOUBLE_EQ(writes[0].queuedAt, 1.5);
    EXPECT_FALSE(writes[1].value.has_value());
    EXPECT_EQ(writes[1].text, "typed");
    EXPECT_TRUE(mirror.takeWrites().empty());

    // The frame that saw the first write: its answer counts (the plug-in kept the value to 2.75), the
    // second write still shows.
    mirror.follow(readbackOf({0, 2.75f, 0, 0}, {"", "", "hello", ""}, 1));
    EXPECT_FLOAT_EQ(mirror.value(1), 2.75f);
    EXPECT_EQ(mirror.text(2), "typed");
    // Once the frame has seen the text write, the plug-in's text replaces the typed one even
    // though it differs.
    mirror.follow(readbackOf({0, 2.75f, 0, 0}, {"", "", "typed!", ""}, 2));
    EXPECT_EQ(mirror.text(2), "typed!");
    EXPECT_EQ(mirror.writesSeen(), 2u);
}

// Value writes to one index that are still queued merge into the newest, which keeps the queuedAt
// of the first and goes after the writes queued since; each write to the event parameter Restart
// stays a write of its own.
TEST(LiveParameterMirror, OnlyTheNewestValueWaitsForASlowPlugInButEveryPressCounts) {
    std::vector<ParameterRecord> records = parameters();
    records.push_back(record(4, "Restart", ffgl::kTypeEvent, 0, 0, 1));
    live::ParameterReadback first = readbackOf({0, 2.5f, 0, 0, 0}, {"", "", "hello", "", ""}, 0);
    first.records = records;
    live::ParameterMirror mirror(first);
    mirror.setClock(1.0);
    mirror.setValue(1, 3.0f);
    mirror.setClock(1.1);
    mirror.setValue(4, 1.0f);
    mirror.setValue(1, 3.25f);
    mirror.setValue(4, 1.0f);
    mirror.setValue(1, 3.5f);
    EXPECT_FLOAT_EQ(mirror.value(1), 3.5f);
    const std::vector<live::ParameterWrite> writes = mirror.takeWrites();
    ASSERT_EQ(writes.size(), 3u);
    EXPECT_EQ(writes[0].index, 4u);
    EXPECT_EQ(writes[1].index, 4u);
    EXPECT_EQ(writes[2].index, 1u);
    EXPECT_FLOAT_EQ(writes[2].value.value_or(-1), 3.5f);
    EXPECT_DOUBLE_EQ(writes[2].queuedAt, 1.0);  // on its way since the first of the writes it stands for
    // Taken writes are not replaced: a write after the plug-in took one goes on its own.
    mirror.setValue(1, 3.75f);
    ASSERT_EQ(mirror.takeWrites().size(), 1u);
}

// The controller writes into a ParameterMirror. Loading the look queues only the choice; each
// afterFrame releases the values only once a readback's appliedThrough reaches the choice's
// sequence, so the look's 3.5 goes over the 1.25 the preset set.
TEST(LiveParameterMirror, ALooksValuesWaitForAFrameThatHasSeenItsChoices) {
    Fixture f;
    live::ParameterMirror mirror(readbackOf({0, 2.5f, 0, 0}, {"", "", "hello", ""}, 0));
    // The clock stands still at 0; nothing here depends on time.
    live::LiveController controller(f.options, f.plugin, mirror, 64, 36, [] { return 0.0; });
    const std::string path = ::testing::TempDir() + "/live-mirror-test.look";
    toolkit::Look look;
    look.values = {{"Style", "Wild"}, {"Amount", "3.5"}};
    toolkit::saveLookFile(path, look, "test look");
    controller.loadLook(path);
    std::remove(path.c_str());
    std::vector<live::ParameterWrite> writes = mirror.takeWrites();
    ASSERT_EQ(writes.size(), 1u);  // the choice alone
    EXPECT_EQ(writes[0].index, 0u);

    // A frame finished before the plug-in saw the choice: the values still wait.
    mirror.follow(readbackOf({0, 2.5f, 0, 0}, {"", "", "hello", ""}, 0));
    controller.afterFrame();
    EXPECT_TRUE(mirror.takeWrites().empty());
    // The frame that saw it (its preset put Amount at 1.25): now the look's value goes over the preset's.
    mirror.follow(readbackOf({2, 1.25f, 0, 0}, {"", "", "hello", ""}, writes[0].sequence));
    // This readback's appliedThrough is the choice's own sequence, so the waiting value is queued
    // now.
    controller.afterFrame();
    writes = mirror.takeWrites();
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].index, 1u);
    EXPECT_FLOAT_EQ(writes[0].value.value_or(-1), 3.5f);
}

}  // namespace

namespace {

// The session size is worked out first and then fitted to the screen area, keeping the picture's
// shape and rounding: 640x480 at 800 high is 640 × 800 / 480 ≈ 1066.7 wide, giving 1067, and
// 1080x1920 at 1050 high is 591 wide.
TEST(LiveWindowSize, ThePicturesOwnSizeSmallOnesScaledUpNeverBeyondTheScreen) {
    struct Case {
        live::WindowSize picture, area, expected;
    };
    const Case cases[] = {
        {{320, 180}, {1920, 1080}, {1280, 720}},    // room for the panel beside a small picture
        {{640, 480}, {1920, 1080}, {1067, 800}},
        {{1280, 720}, {1920, 1080}, {1280, 720}},
        {{1920, 1080}, {1920, 1080}, {1920, 1080}},  // a large picture opens at its own size
        {{1920, 1080}, {1280, 1024}, {1280, 720}},   // but no larger than the screen
        {{2560, 1440}, {1920, 1080}, {1920, 1080}},
        {{1080, 1920}, {1920, 1050}, {591, 1050}},   // upright, shape kept
        {{1920, 1080}, {0, 0}, {1920, 1080}},        // no screen to go by
    };
    for (const Case& c : cases) {
        // WindowSize is compared with ==, and the message prints both sizes since it has no
        // printer.
        const live::WindowSize got = live::fitInside(live::sessionWindowSize(c.picture), c.area);
        EXPECT_TRUE(got == c.expected) << c.picture.width << "x" << c.picture.height << " in " << c.area.width << "x"
                                       << c.area.height << ": " << got.width << "x" << got.height;
    }
}

}  // namespace
