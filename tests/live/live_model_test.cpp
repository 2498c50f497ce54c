// The GL-free pieces of morvanith-live: the panel made from parameter records, tap tempo and the beat phase,
// looks and start-up settings, recording names and pacing, the state text and the command line's sizes.
#include "toolkit/look_file.h"
#include "toolkit/tool_error.h"
#include "tools/live/live_options.h"
#include "tools/live/live_state.h"
#include "tools/live/look_mapping.h"
#include "tools/live/overlay_text.h"
#include "tools/live/panel_model.h"
#include "tools/live/panel_placement.h"
#include "tools/live/recorder.h"
#include "tools/live/soak_driver.h"
#include "tools/live/tap_tempo.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

namespace {

using ffglhost::ParameterRecord;
using live::ControlKind;

ParameterRecord record(FFUInt32 index, const std::string& name, FFUInt32 type, const std::string& group,
                       float defaultValue = 0.0f, float minimum = 0.0f, float maximum = 1.0f) {
    ParameterRecord r;
    r.index = index;
    r.name = name;
    r.type = type;
    r.group = group;
    r.defaultFloat = defaultValue;
    r.range = RangeStruct{minimum, maximum};
    r.visibility = 1;
    return r;
}

ParameterRecord option(FFUInt32 index, const std::string& name, const std::string& group,
                       std::vector<std::pair<std::string, float>> elements) {
    ParameterRecord r = record(index, name, ffgl::kTypeOption, group);
    for (const auto& [element, value] : elements) r.elements.push_back({element, value});
    r.elementCount = static_cast<FFUInt32>(elements.size());
    return r;
}

// A plug-in with one of everything a panel can show, in two groups and none.
std::vector<ParameterRecord> everyKind() {
    std::vector<ParameterRecord> p;
    p.push_back(option(0, "Style", "Look", {{"Plain", 0}, {"Bold", 1}, {"Wild", 2}}));
    p.push_back(record(1, "Amount", ffgl::kTypeStandard, "Look", 2.5f, 1, 4));
    p.push_back(record(2, "Steps", ffgl::kTypeInteger, "Look", 3, 0, 8));
    p.push_back(record(3, "Invert", ffgl::kTypeBoolean, ""));
    p.push_back(record(4, "Tint", ffgl::kTypeHue, "Colour", 0.5f));
    p.push_back(record(5, "Tint S", ffgl::kTypeSaturation, "Colour", 0.25f));
    p.push_back(record(6, "Tint B", ffgl::kTypeBrightness, "Colour", 0.75f));
    p.push_back(record(7, "Tint A", ffgl::kTypeAlpha, "Colour", 1.0f));
    p.push_back(record(8, "Restart", ffgl::kTypeEvent, "Look"));
    ParameterRecord title = record(9, "Title", ffgl::kTypeText, "");
    title.defaultFloat.reset();
    title.defaultText = "hello";
    p.push_back(title);
    ParameterRecord file = record(10, "Mask", ffgl::kTypeFile, "");
    file.defaultFloat.reset();
    file.defaultText = "";
    file.fileExtensions = {"png", "jpg"};
    p.push_back(file);
    ParameterRecord fft = record(11, "Audio FFT", ffgl::kTypeBuffer, "");
    fft.elementCount = 2048;
    fft.usage = ffgl::kUsageFFT;
    p.push_back(fft);
    ParameterRecord hidden = record(12, "Secret", ffgl::kTypeStandard, "Look");
    hidden.visibility = 0;
    p.push_back(hidden);
    return p;
}

// The panel built from everyKind() is checked against a table that lists the controls of each
// group in order. The four records Tint, Tint S, Tint B and Tint A (indices 4 to 7) merge into one
// Colour control. Restart stays in "Look" after Steps even though Tint comes between them in the
// records. The hidden "Secret" (index 12) has no row, so the count check below fails if it shows
// up.
TEST(LivePanel, GroupsAndControlsFollowTheMetadata) {
    const std::vector<live::ControlGroup> groups = live::buildPanel(everyKind());
    // Groups by first appearance; "" is the ungrouped parameters' own group.
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].name, "Look");
    EXPECT_EQ(groups[1].name, "");
    EXPECT_EQ(groups[2].name, "Colour");

    struct Expected {
        size_t group;
        std::string label;
        ControlKind kind;
        std::vector<FFUInt32> indices;
    };
    const std::vector<Expected> table = {
        {0, "Style", ControlKind::Combo, {0}},   {0, "Amount", ControlKind::Slider, {1}},
        {0, "Steps", ControlKind::Integer, {2}}, {0, "Restart", ControlKind::Button, {8}},
        {1, "Invert", ControlKind::Toggle, {3}}, {1, "Title", ControlKind::TextField, {9}},
        {1, "Mask", ControlKind::FileField, {10}}, {1, "Audio FFT", ControlKind::BufferPlot, {11}},
        {2, "Tint", ControlKind::Colour, {4, 5, 6, 7}},
    };
    // Counts the rows checked so far in each group. The running position means the table's order
    // within a group must match the panel's order, not only its contents.
    std::map<size_t, size_t> seen;
    for (const Expected& e : table) {
        const size_t position = seen[e.group]++;
        ASSERT_LT(position, groups[e.group].controls.size()) << e.label;
        const live::Control& c = groups[e.group].controls[position];
        EXPECT_EQ(c.label, e.label);
        EXPECT_EQ(c.kind, e.kind) << e.label;
        EXPECT_EQ(c.indices, e.indices) << e.label;
    }
    // Each group must hold exactly as many controls as the table lists, so a stray extra control,
    // such as one made from the invisible record, fails here.
    for (const auto& [group, count] : seen) EXPECT_EQ(groups[group].controls.size(), count) << "group " << group;
}

// Reads controls by the positions the previous test established: in group 1, control 1 is Title, 2
// is Mask and 3 is Audio FFT. In group 2, control 0 is the merged Tint colour.
TEST(LivePanel, ControlsCarryRangesDefaultsChoicesAndExtensions) {
    const std::vector<live::ControlGroup> groups = live::buildPanel(everyKind());
    const live::Control& style = groups[0].controls[0];
    ASSERT_EQ(style.choices.size(), 3u);
    EXPECT_EQ(style.choices[2].name, "Wild");
    EXPECT_EQ(style.choices[2].value, 2.0f);
    const live::Control& amount = groups[0].controls[1];
    EXPECT_EQ(amount.minimum, 1.0f);
    EXPECT_EQ(amount.maximum, 4.0f);
    EXPECT_EQ(amount.defaults, std::vector<float>{2.5f});
    const live::Control& tint = groups[2].controls[0];
    EXPECT_TRUE(tint.hasAlpha);
    // A colour's defaults are its records' defaults in hue, saturation, brightness, alpha order,
    // taken from indices 4, 5, 6 and 7.
    EXPECT_EQ(tint.defaults, (std::vector<float>{0.5f, 0.25f, 0.75f, 1.0f}));
    const live::Control& title = groups[1].controls[1];
    EXPECT_EQ(title.defaultText, "hello");
    EXPECT_EQ(groups[1].controls[2].fileExtensions, (std::vector<std::string>{"png", "jpg"}));
    EXPECT_EQ(groups[1].controls[3].elementCount, 2048u);
}

TEST(LivePanel, ColourNeedsHueSaturationAndBrightnessInARow) {
    // Without alpha it is still a colour; a hue alone, or broken by another parameter, is a plain slider.
    std::vector<ParameterRecord> noAlpha = {record(0, "H", ffgl::kTypeHue, ""), record(1, "S", ffgl::kTypeSaturation, ""),
                                            record(2, "B", ffgl::kTypeBrightness, ""),
                                            record(3, "X", ffgl::kTypeStandard, "")};
    auto groups = live::buildPanel(noAlpha);
    ASSERT_EQ(groups.size(), 1u);
    // Four records become two controls: the H, S and B colour, then the X slider after it.
    ASSERT_EQ(groups[0].controls.size(), 2u);
    EXPECT_EQ(groups[0].controls[0].kind, ControlKind::Colour);
    EXPECT_FALSE(groups[0].controls[0].hasAlpha);
    EXPECT_EQ(groups[0].controls[0].indices, (std::vector<FFUInt32>{0, 1, 2}));

    std::vector<ParameterRecord> broken = {record(0, "H", ffgl::kTypeHue, ""), record(1, "X", ffgl::kTypeStandard, ""),
                                           record(2, "S", ffgl::kTypeSaturation, ""),
                                           record(3, "B", ffgl::kTypeBrightness, "")};
    // With X between H and S there is no unbroken hue, saturation, brightness run. All four
    // records become separate sliders, the colour-typed ones included.
    groups = live::buildPanel(broken);
    ASSERT_EQ(groups[0].controls.size(), 4u);
    for (const live::Control& c : groups[0].controls) EXPECT_EQ(c.kind, ControlKind::Slider) << c.label;
}

// A record whose range was reset falls back to 0..1. An empty record list gives no groups at all,
// rather than one empty group.
TEST(LivePanel, NoRangeMeansZeroToOneAndNoParametersNoGroups) {
    ParameterRecord bare = record(0, "Bare", ffgl::kTypeStandard, "");
    bare.range.reset();
    const auto groups = live::buildPanel({bare});
    EXPECT_EQ(groups[0].controls[0].minimum, 0.0f);
    EXPECT_EQ(groups[0].controls[0].maximum, 1.0f);
    EXPECT_TRUE(live::buildPanel({}).empty());
}

// choiceIndex picks the choice whose value lies nearest. 2.9 is 1.9 from "b" and 2.1 from "c", so
// it gives index 1; 3.1 is 2.1 from "b" and 1.9 from "c", so it gives index 2. Values beyond
// either end take the end choice, and a control with no choices gives 0.
TEST(LivePanel, ChoiceIndexTakesTheNearestValue) {
    live::Control c;
    c.choices = {{"a", 0}, {"b", 1}, {"c", 5}};
    const std::vector<std::pair<float, size_t>> table = {{0, 0}, {0.4f, 0}, {0.6f, 1}, {2.9f, 1}, {3.1f, 2}, {99, 2}, {-4, 0}};
    for (const auto& [value, expected] : table) EXPECT_EQ(live::choiceIndex(c, value), expected) << value;
    EXPECT_EQ(live::choiceIndex(live::Control{}, 3.0f), 0u);
}

// toUnit places a value in 0..1 across the range and clamps it: (3 - 1) / (5 - 1) = 0.5, and 9
// gives 1. A zero-width range such as 5..5 gives 0 instead of dividing by zero. fromUnit clamps
// its input as well, so 2.0 gives the maximum, and a round trip returns the value to within 1e-6.
TEST(LivePanel, UnitMappingIsClampedAndInvertible) {
    EXPECT_FLOAT_EQ(live::toUnit(3, 1, 5), 0.5f);
    EXPECT_FLOAT_EQ(live::toUnit(9, 1, 5), 1.0f);
    EXPECT_FLOAT_EQ(live::toUnit(-9, 1, 5), 0.0f);
    EXPECT_FLOAT_EQ(live::toUnit(3, 5, 5), 0.0f);
    EXPECT_FLOAT_EQ(live::fromUnit(0.25f, -1, 1), -0.5f);
    EXPECT_FLOAT_EQ(live::fromUnit(2.0f, -1, 1), 1.0f);
    for (float v : {-1.0f, -0.3f, 0.0f, 0.7f, 1.0f}) EXPECT_NEAR(live::fromUnit(live::toUnit(v, -1, 1), -1, 1), v, 1e-6);
}

// panelPositionInside pulls the panel's top left so the whole panel fits. For x 600 with width 380
// on an 800-wide display, 800 - 380 = 420. Negative positions go to 0. Where the panel is larger
// than the display, the corner goes to 0,0 and never negative.
TEST(LivePanel, ADisplayOfAnotherSizeKeepsThePanelInside) {
    struct Case {
        live::PanelPoint at, size, display, expected;
    };
    const Case cases[] = {
        {{-18, -18}, {380, 600}, {800, 600}, {0, 0}},      // left where a 1x1 window put it
        {{100, 50}, {380, 600}, {800, 600}, {100, 0}},     // moved up to fit the height
        {{600, 0}, {380, 300}, {800, 600}, {420, 0}},      // moved left to fit the width
        {{200, 100}, {380, 300}, {1280, 720}, {200, 100}}, // already inside: stays
        {{30, 40}, {380, 600}, {1, 1}, {0, 0}},            // too small for it: the top left corner shows
    };
    for (const Case& c : cases) {
        const live::PanelPoint at = live::panelPositionInside(c.at, c.size, c.display);
        EXPECT_EQ(at.x, c.expected.x) << c.at.x << "," << c.at.y;
        EXPECT_EQ(at.y, c.expected.y) << c.at.x << "," << c.at.y;
    }
}

// A panel at least as tall as its old display, in whole pixels, takes the new display's height.
// That covers 719.5 on 720, and 32 on a 1-pixel display. Any shorter panel keeps its height, even
// one taller than the new display.
TEST(LivePanel, ThePanelStaysAsTallAsADisplayItWasAsTallAs) {
    struct Case {
        float height, oldDisplay, newDisplay, expected;
    };
    const Case cases[] = {
        {720, 720, 1080, 1080},  // full height, made fullscreen: grows with it
        {1080, 1080, 720, 720},  // and back
        {719.5f, 720, 1024, 1024},  // whole pixels: still the display's height
        {32, 1, 600, 600},       // Dear ImGui's least height on a 1-pixel display, which it filled
        {400, 720, 1080, 400},   // made shorter by hand: kept
        {400, 720, 300, 400},    // kept even where it does not fit; its top is kept in view instead
    };
    for (const Case& c : cases)
        EXPECT_EQ(live::panelHeightFollowing(c.height, c.oldDisplay, c.newDisplay), c.expected)
            << c.height << " on " << c.oldDisplay << " -> " << c.newDisplay;
}

// groupHeading keeps a named group's name. An unnamed group holding only buffer plots, one or
// more, is headed "Sound". Every other unnamed group, the empty one included, is headed
// "Parameters".
TEST(LivePanel, UngroupedParametersAreHeadedForWhatTheyHold) {
    const auto group = [](std::string name, std::vector<ControlKind> kinds) {
        live::ControlGroup g{std::move(name), {}};
        for (ControlKind kind : kinds) {
            live::Control control;
            control.kind = kind;
            g.controls.push_back(control);
        }
        return g;
    };
    const std::vector<std::pair<live::ControlGroup, std::string>> table = {
        {group("", {ControlKind::BufferPlot}), "Sound"},
        {group("", {ControlKind::BufferPlot, ControlKind::BufferPlot}), "Sound"},
        {group("", {ControlKind::Slider, ControlKind::BufferPlot}), "Parameters"},
        {group("", {ControlKind::Slider}), "Parameters"},
        {group("", {}), "Parameters"},
        {group("Audio", {ControlKind::BufferPlot}), "Audio"},  // the plug-in's own name wins
        {group("Look", {ControlKind::Slider}), "Look"},
    };
    for (const auto& [g, heading] : table) EXPECT_EQ(live::groupHeading(g), heading) << g.controls.size();
    // From a plug-in's records: the spectrum alone ungrouped.
    std::vector<ParameterRecord> records = {record(0, "Amount", ffgl::kTypeStandard, "Look"),
                                            record(1, "FFT", ffgl::kTypeBuffer, "")};
    // "Look" comes first and the ungrouped FFT buffer forms group 1 on its own, so that group
    // holds only a BufferPlot and is headed "Sound".
    const std::vector<live::ControlGroup> groups = live::buildPanel(records);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(live::groupHeading(groups[1]), "Sound");
}

// The value text goes on the side away from the grab. A grab in the lower half puts the text
// Right, and one at or past the middle puts it Left, so 0.5 gives Left and 0.49 gives Right. -5 in
// -10..10 lies a quarter of the way along, so it gives Right. Values past the range count as at
// its end, and a zero-width range counts as the start.
TEST(LivePanel, ASlidersValueIsWrittenAwayFromItsGrab) {
    using live::ValueTextSide;
    struct Case {
        float value, minimum, maximum;
        ValueTextSide side;
    };
    const Case cases[] = {
        {0.5f, 0, 1, ValueTextSide::Left},    // centred: the grab would cover a centred number
        {0.9f, 0, 1, ValueTextSide::Left},   {0.1f, 0, 1, ValueTextSide::Right},
        {0.49f, 0, 1, ValueTextSide::Right}, {-5, -10, 10, ValueTextSide::Right},
        {5, -10, 10, ValueTextSide::Left},   {40, 0, 1, ValueTextSide::Left},  // past the range: the grab at its end
        {-3, 0, 1, ValueTextSide::Right},    {1, 1, 1, ValueTextSide::Right},  // no range: the grab at the start
    };
    for (const Case& c : cases)
        EXPECT_EQ(live::valueTextSide(c.value, c.minimum, c.maximum), c.side)
            << c.value << " in " << c.minimum << ".." << c.maximum;
}

// Seconds are cut down to whole seconds, not rounded: 0.99 gives 0:00 and 59.999 gives 0:59.
// Minutes never roll into hours (4503 s is 75:03), and a negative time shows 0:00.
TEST(LiveOverlay, RecordingShowsMinutesAndSecondsPassed) {
    const std::vector<std::pair<double, std::string>> table = {
        {0.0, "REC 0:00 take.mkv"},  {0.99, "REC 0:00 take.mkv"}, {7.2, "REC 0:07 take.mkv"},
        {59.999, "REC 0:59 take.mkv"}, {60.0, "REC 1:00 take.mkv"}, {605.5, "REC 10:05 take.mkv"},
        {4503.0, "REC 75:03 take.mkv"}, {-0.01, "REC 0:00 take.mkv"}};
    for (const auto& [seconds, line] : table) EXPECT_EQ(live::recordingLine(seconds, "take.mkv"), line) << seconds;
    // With no takes finishing the saving line is empty. One take gets the singular wording and
    // more takes get the count.
    EXPECT_EQ(live::savingLine(0), "");
    EXPECT_EQ(live::savingLine(1), "SAVING the take");
    EXPECT_EQ(live::savingLine(3), "SAVING 3 takes");
}

// The tempo is 60 over the mean interval. In {0, 0.4, 1.0, 1.5} the intervals are 0.4, 0.6 and
// 0.5, a mean of 0.5 s, so 120 BPM. The 4.5 s gap restarts the count, so only 5.0 and 5.6 count:
// 0.6 s gives 100 BPM. A 0.1 s interval gives no tempo.
TEST(LiveTapTempo, TempoFromTheMeanIntervalOfRecentTaps) {
    struct Case {
        std::vector<double> taps;
        std::optional<double> bpm;  // after the last tap
    };
    const std::vector<Case> table = {
        {{1.0}, std::nullopt},                                  // one tap is no tempo
        {{1.0, 1.5}, 120.0},                                    // two taps half a second apart
        {{0.0, 0.5, 1.0, 1.5}, 120.0},
        {{0.0, 0.4, 1.0, 1.5}, 120.0},                          // uneven taps average out
        {{0.0, 0.5, 5.0, 5.6}, 100.0},                          // a long gap starts a new count
        {{0.0, 0.1}, std::nullopt},                             // 600 BPM is a bounce, not a tempo
    };
    // Each case uses a fresh TapTempo, and only the value returned by the last tap is compared.
    for (size_t i = 0; i < table.size(); ++i) {
        live::TapTempo tempo;
        std::optional<double> bpm;
        for (double t : table[i].taps) bpm = tempo.tap(t);
        ASSERT_EQ(bpm.has_value(), table[i].bpm.has_value()) << "case " << i;
        if (bpm) {
            EXPECT_NEAR(*bpm, *table[i].bpm, 1e-9) << "case " << i;
        }
    }
    // The slowest tempo a count can give is bounded by the reset gap: 60 / 2 s = 30 BPM.
    live::TapTempo slow;
    slow.tap(0.0);
    // A 1.9 s gap is still under the reset gap, so the second tap already yields a tempo.
    ASSERT_TRUE(slow.tap(1.9).has_value());
    // Two equal 1.9 s intervals give 60 / 1.9, about 31.6 BPM, close to the 30 BPM bound.
    EXPECT_NEAR(*slow.tap(3.8), 60.0 / 1.9, 1e-9);
}

// Four taps one second apart from 11.0, then kWindow taps a quarter second apart. Only the last
// taps count, so the 1 s intervals drop out and the result is 60 / 0.25 = 240 BPM. No gap reached
// the reset, so the downbeat is still the first tap of the count, 11.0.
TEST(LiveTapTempo, OnlyTheLastTapsCountAndTheFirstSetsTheDownbeat) {
    live::TapTempo tempo;
    EXPECT_FALSE(tempo.downbeat());
    // Slow taps, then eight fast ones: the window forgets the slow ones.
    double t = 10.0;
    for (int i = 0; i < 4; ++i) tempo.tap(t += 1.0);
    std::optional<double> bpm;
    for (size_t i = 0; i < live::TapTempo::kWindow; ++i) bpm = tempo.tap(t += 0.25);
    ASSERT_TRUE(bpm);
    EXPECT_NEAR(*bpm, 240.0, 1e-9);
    EXPECT_DOUBLE_EQ(*tempo.downbeat(), 11.0);
    // Time going backwards (a clock reset) starts afresh.
    EXPECT_FALSE(tempo.tap(1.0));
    EXPECT_DOUBLE_EQ(*tempo.downbeat(), 1.0);
}

// The phase is the fraction of a four-beat bar since the downbeat. At 120 BPM a bar lasts 2 s, so
// 0.5 s gives 0.25 and 2.0 s wraps to 0. At 60 BPM, 1 s is one beat of four, giving 0.25. One
// second before the downbeat is minus half a bar, which wraps to 0.5.
TEST(LiveTapTempo, PhaseCountsBarsFromTheDownbeat) {
    const std::vector<std::tuple<double, double, double, float>> table = {
        {0.0, 120, 0.0, 0.0f}, {0.5, 120, 0.0, 0.25f}, {1.5, 120, 0.0, 0.75f}, {2.0, 120, 0.0, 0.0f},
        {3.0, 120, 2.0, 0.5f}, {1.0, 60, 0.0, 0.25f},  {1.0, 120, 2.0, 0.5f},  // before the downbeat
    };
    for (const auto& [seconds, bpm, downbeat, phase] : table)
        EXPECT_NEAR(live::livePhase(seconds, bpm, downbeat), phase, 1e-6) << seconds << " " << bpm << " " << downbeat;
}

// Its Style option is in its own group, followed by two floats with ranges, an event, a boolean
// and an ungrouped 16-element FFT buffer. The look, state and soak tests share it.
toolkit::ParameterTable morvanithLikeTable() {
    std::vector<ParameterRecord> p;
    p.push_back(option(0, "Style", "Style", {{"Custom", 0}, {"Oil", 1}, {"Smoke", 2}}));
    p.push_back(record(1, "Flow", ffgl::kTypeStandard, "Flow", 0.45f, 0, 1));
    p.push_back(record(2, "Flow Scale", ffgl::kTypeStandard, "Flow", 2.2f, 0.2f, 12));
    p.push_back(record(3, "Reset", ffgl::kTypeEvent, "Output"));
    p.push_back(record(4, "Mirror", ffgl::kTypeBoolean, "Output"));
    ParameterRecord fft = record(5, "Audio FFT", ffgl::kTypeBuffer, "");
    fft.elementCount = 16;
    p.push_back(fft);
    return toolkit::ParameterTable(p);
}

// startSettings turns the style name into its option value ("Smoke" is 2) and parses the
// NAME=VALUE pairs, reading "Mirror=on" as 1.0. planSettings puts the Style choice in `now` and
// the other settings in `afterNextFrame`, in the order given.
TEST(LiveLooks, ChoicesGoFirstAndTheRestAfterTheNextFrame) {
    const toolkit::ParameterTable table = morvanithLikeTable();
    const live::SettingsPlan plan =
        live::planSettings(live::startSettings("Smoke", {"Flow=0.9", "Mirror=on"}, table));
    ASSERT_EQ(plan.now.size(), 1u);
    EXPECT_EQ(plan.now[0].name, "Style");
    EXPECT_EQ(plan.now[0].value, 2.0f);
    ASSERT_EQ(plan.afterNextFrame.size(), 2u);
    EXPECT_EQ(plan.afterNextFrame[0].name, "Flow");
    EXPECT_EQ(plan.afterNextFrame[1].value, 1.0f);
    // Without a choice nothing waits.
    const live::SettingsPlan plain = live::planSettings(live::startSettings("", {"Flow=0.9"}, table));
    EXPECT_EQ(plain.now.size(), 1u);
    EXPECT_TRUE(plain.afterNextFrame.empty());
    // An unknown style name or an unknown parameter name throws ToolError.
    EXPECT_THROW(live::startSettings("Smok3", {}, table), toolkit::ToolError);
    EXPECT_THROW(live::startSettings("", {"Flw=1"}, table), toolkit::ToolError);
}

TEST(LiveLooks, TheSessionsValuesSurviveAFileAndComeBackAsTheSameSettings) {
    const toolkit::ParameterTable table = morvanithLikeTable();
    const std::map<FFUInt32, float> values = {{0, 2.0f}, {1, 0.123456789f}, {2, 7.25f}, {3, 0.0f}, {4, 1.0f}};
    // The look takes each record's current value through the first callback, here from the map
    // with 0 as a fallback. The second callback gives each record's text, empty here.
    const toolkit::Look look = live::lookOfValues(
        table.records(), [&](FFUInt32 i) { return values.count(i) ? values.at(i) : 0.0f; },
        [](FFUInt32) { return std::string(); });
    const std::string path = ::testing::TempDir() + "/live-model-test.look";
    toolkit::saveLookFile(path, look, "test look");
    const live::SettingsPlan plan = live::planLookFile(path, table);
    // The file is removed before the assertions, so a failing ASSERT cannot leave it behind. The
    // final EXPECT_THROW relies on it being gone.
    std::remove(path.c_str());
    ASSERT_EQ(plan.now.size(), 1u);
    EXPECT_EQ(plan.now[0].index, 0u);
    EXPECT_EQ(plan.now[0].value, 2.0f);
    std::map<FFUInt32, float> restored;
    for (const auto& s : plan.afterNextFrame) restored[s.index] = s.value;
    // Exactly the floats read back; no events or buffers in a look.
    EXPECT_EQ(restored.at(1), 0.123456789f);
    EXPECT_EQ(restored.at(2), 7.25f);
    EXPECT_EQ(restored.at(4), 1.0f);
    // Reset (an event, index 3) and the FFT buffer (index 5) have no entry after reading back.
    EXPECT_EQ(restored.count(3), 0u);
    EXPECT_EQ(restored.count(5), 0u);
    EXPECT_THROW(live::planLookFile(path, table), toolkit::ToolError);  // gone now
}

// Video container names pass whatever the case of their extension, and so does an image sequence
// with one %05d counter. A still-image name, a name without an extension, two counters, or a
// folder that does not exist throw ToolError.
TEST(LiveRecording, NamesAndPacing) {
    const std::string folder = ::testing::TempDir();
    for (const std::string good : {"a.mp4", "a.MOV", "a.mkv", "a.webm", "f_%05d.png"})
        EXPECT_NO_THROW(live::checkRecordingName(folder + "/" + good)) << good;
    for (const std::string bad : {"a.png", "a.gif", "a", "f_%d_%d.png"})
        EXPECT_THROW(live::checkRecordingName(folder + "/" + bad), toolkit::ToolError) << bad;
    EXPECT_THROW(live::checkRecordingName("/no/such/folder/a.mp4"), toolkit::ToolError);

    const toolkit::Rational rate{30, 1};
    // Every case fits floor(seconds × 30) + 1 from time 0 on. For 0.999, 29.97 floors to 29,
    // giving 30; 10 s gives 301; before 0 nothing is due.
    const std::vector<std::pair<double, int64_t>> table = {
        {-0.1, 0}, {0.0, 1}, {0.02, 1}, {1.0 / 30, 2}, {0.999, 30}, {1.0, 31}, {10.0, 301}};
    for (const auto& [seconds, due] : table) EXPECT_EQ(live::framesDue(seconds, rate), due) << seconds;
    // A rate of 0/1 frames a second makes no frame due.
    EXPECT_EQ(live::framesDue(1.0, toolkit::Rational{0, 1}), 0);
}

// The flag lines come in a fixed order, with bpm at three decimals, recording_seconds at one and
// spectrum_peak at four. One "param NAME=VALUE | DISPLAY" line follows for each record, with
// values from 0.5 × index, so Flow Scale (index 2) shows 1. The display text comes from the fourth
// callback. The FFT buffer (index 5) gets no line. overlay, bypass and failed keep SessionFlags'
// defaults.
TEST(LiveState, OneLinePerItemWithTheValuesReadBack) {
    const toolkit::ParameterTable table = morvanithLikeTable();
    live::SessionFlags flags;
    flags.bpm = 128.5;
    flags.panelShown = false;
    flags.recording = true;
    flags.recordingSeconds = 12.34;
    flags.takesFinishing = 2;
    flags.frames = 42;
    flags.panelFrames = 420;
    flags.sourceLoops = 3;
    flags.spectrumPeak = 0.25f;
    const std::string state = live::formatState(
        table.records(), [](FFUInt32 i) { return 0.5f * static_cast<float>(i); },
        [](FFUInt32) { return std::string("t"); }, [](FFUInt32 i) { return "d" + std::to_string(i); }, flags);
    std::istringstream lines(state);
    std::vector<std::string> all;
    for (std::string line; std::getline(lines, line);) all.push_back(line);
    const std::vector<std::string> expected = {
        "frames=42", "panel_frames=420", "bpm=128.500", "panel=hidden", "overlay=shown", "recording=1", "recording_seconds=12.3", "takes_finishing=2", "bypass=0", "failed=0",
        "loops=3", "spectrum_peak=0.2500", "param Style=0 | d0", "param Flow=0.5 | d1", "param Flow Scale=1 | d2", "param Reset=1.5 | d3",
        "param Mirror=2 | d4"};
    EXPECT_EQ(all, expected);
}

// A second replaceFile leaves only the new text, not both texts. A missing folder makes it return
// false rather than throw.
TEST(LiveState, ReplaceFileWritesWholeAndFailsCleanly) {
    const std::string path = ::testing::TempDir() + "/live-state-test.txt";
    ASSERT_TRUE(live::replaceFile(path, "one\n"));
    ASSERT_TRUE(live::replaceFile(path, "two\n"));
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "two\n");
    std::remove(path.c_str());
    EXPECT_FALSE(live::replaceFile("/no/such/folder/state.txt", "x"));
    // The running test process must report a resident size above zero.
    EXPECT_GT(live::residentKilobytes(), 0);
}

// The driver is stepped every 0.1 s from 0 to 25 s. Each sample call raises rss by 100, so the
// three samples read 1100, 1200 and 1300 KB.
TEST(LiveSoak, DrivesParametersAndStylesAndSamplesOnSchedule) {
    const toolkit::ParameterTable table = morvanithLikeTable();
    live::SoakDriver soak(table, "");
    std::vector<std::pair<FFUInt32, float>> sent;
    long rss = 1000;
    for (int tenth = 0; tenth <= 250; ++tenth) {  // 25 s at 10 frames a second
        soak.step(tenth / 10.0, [&](FFUInt32 index, float value) { sent.push_back({index, value}); },
                  [&] {
                      live::SoakSample sample;
                      sample.rssKb = rss += 100;
                      sample.objects.textures = 5;
                      return sample;
                  });
    }
    // A float every second (25), a style every five seconds (5), samples at 0, 10 and 20 s.
    size_t styles = 0, floats = 0;
    for (const auto& [index, value] : sent) {
        // Index 0 is the Style option, so these sends count as style changes. Every other send
        // must go to a Standard float and stay within its range, so the event, boolean and buffer
        // are never driven.
        if (index == 0) {
            ++styles;
            continue;
        }
        ++floats;
        const ffglhost::ParameterRecord& record = table.records().at(index);
        EXPECT_EQ(record.type, ffgl::kTypeStandard) << record.name;
        EXPECT_GE(value, record.range->min);
        EXPECT_LE(value, record.range->max);
    }
    EXPECT_EQ(floats, 25u);
    EXPECT_EQ(styles, 5u);
    ASSERT_EQ(soak.samples().size(), 3u);
    EXPECT_DOUBLE_EQ(soak.samples()[2].seconds, 20.0);
    // Growth counts from the second sample (after warm-up) to the last.
    const std::string summary = soak.summary(250, 2);
    EXPECT_NE(summary.find("rss_first_kb=1200 rss_last_kb=1300 rss_growth_kb=100"), std::string::npos) << summary;
    EXPECT_NE(summary.find("gl_objects_first=5 gl_objects_last=5"), std::string::npos) << summary;
}

// A size is WIDTHxHEIGHT with 'x' or 'X' between. Each part must be an even whole number from 16
// to 8192, so 641 (odd), 8 (too small), 12800 (too large), a sign or a missing part are refused.
TEST(LiveOptions, SizesAreEvenAndBounded) {
    const std::vector<std::pair<std::string, std::optional<std::pair<int, int>>>> table = {
        {"1280x720", std::make_pair(1280, 720)}, {"640X360", std::make_pair(640, 360)},
        {"641x360", std::nullopt}, {"8x8", std::nullopt}, {"x720", std::nullopt}, {"1280x", std::nullopt},
        {"12800x720", std::nullopt}, {"-640x360", std::nullopt}, {"abc", std::nullopt}};
    for (const auto& [text, size] : table) EXPECT_EQ(live::parseSize(text), size) << text;
}

// Width problems come before height problems. A height too large for an int is still reported with
// all its digits as more than 8192, rather than as a parse failure.
TEST(LiveOptions, ARefusedSizeSaysWhatIsWrong) {
    const std::vector<std::pair<std::string, std::optional<std::string>>> table = {
        {"1280x720", std::nullopt},
        {"99999x99999", "WIDTH 99999 is more than 8192"},
        {"8194x720", "WIDTH 8194 is more than 8192"},
        {"1280x123456789012", "HEIGHT 123456789012 is more than 8192"},
        {"8x720", "WIDTH 8 is less than 16"},
        {"641x360", "WIDTH 641 is odd"},
        {"640x361", "HEIGHT 361 is odd"},
        {"-640x360", "WIDTH '-640' is not a whole number"},
        {"1280x", "no HEIGHT"},
        {"1280", "no 'x' between WIDTH and HEIGHT"}};
    // parseSize succeeds exactly when sizeProblem finds nothing, so the two cannot disagree.
    for (const auto& [text, problem] : table) {
        EXPECT_EQ(live::sizeProblem(text), problem) << text;
        EXPECT_EQ(live::parseSize(text).has_value(), !problem.has_value()) << text;
    }
}

}  // namespace
