// Morvanith's parameters as the host sees them, its style presets and the style watch. None of this
// needs GL: a Morvanith instance is only constructed and driven through its parameter calls.
#include "effect/morvanith.h"
#include "effect/morvanith_params.h"
#include "probe_effect.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace unit {
namespace {

using namespace morvanith;

// Exposes the style watch that renderEffect runs first on every frame.
class WatchedMorvanith : public Morvanith {
public:
    using Morvanith::lastStyle;
    using Morvanith::watchStyle;
};

// One row as the host should see it: its name, group, type, default, range and option element
// names.
struct HostRow {
    const char* name;
    const char* group;
    FFUInt32 type;
    float defaultValue;
    float min, max;  // only for type 10
    std::vector<std::string> elements;
};

// The 24 rows in host order, so the index is the host parameter number. Style's default of 1 is
// its second element, Oil Smear.
const std::vector<HostRow>& expectedHostRows()
{
    static const std::vector<HostRow> rows = {
        {"Style", "Style", ffgl::kTypeOption, 1, 0, 0,
         {"Custom", "Oil Smear", "Liquid", "Smoke", "Wind", "Swirl", "Melt", "Zoom Trails", "Dream", "Storm",
          "Brush Strokes"}},
        {"Flow", "Flow", ffgl::kTypeStandard, 0.45f, 0, 1, {}},
        {"Flow Scale", "Flow", ffgl::kTypeStandard, 2.2f, 0.2f, 12, {}},
        {"Flow Evolve", "Flow", ffgl::kTypeStandard, 0.25f, 0, 2, {}},
        {"Edge Follow", "Flow", ffgl::kTypeStandard, 0.35f, 0, 1, {}},
        {"Drift X", "Flow", ffgl::kTypeStandard, 0, -1, 1, {}},
        {"Drift Y", "Flow", ffgl::kTypeStandard, 0, -1, 1, {}},
        {"Zoom", "Flow", ffgl::kTypeStandard, 0, -1, 1, {}},
        {"Rotate", "Flow", ffgl::kTypeStandard, 0, -1, 1, {}},
        {"Refresh", "Paint", ffgl::kTypeStandard, 0.12f, 0, 1, {}},
        {"Detail Keep", "Paint", ffgl::kTypeStandard, 0.35f, 0, 1, {}},
        {"Smear", "Paint", ffgl::kTypeStandard, 0.5f, 0, 1, {}},
        {"Fade", "Paint", ffgl::kTypeStandard, 0, 0, 1, {}},
        {"Bristle", "Paint", ffgl::kTypeStandard, 0.3f, 0, 1, {}},
        {"Impasto", "Look", ffgl::kTypeStandard, 0.35f, 0, 1, {}},
        {"Saturation", "Look", ffgl::kTypeStandard, 1.15f, 0, 2, {}},
        {"Contrast", "Look", ffgl::kTypeStandard, 1.05f, 0.5f, 2, {}},
        {"Dry Wet", "Look", ffgl::kTypeStandard, 1, 0, 1, {}},
        {"Beat Reveal", "Pulse", ffgl::kTypeOption, 0, 0, 0, {"Off", "8 Beats", "4 Beats", "2 Beats", "1 Beat"}},
        {"Reveal Amount", "Pulse", ffgl::kTypeStandard, 0.6f, 0, 1, {}},
        {"Audio Flow", "Pulse", ffgl::kTypeStandard, 0, 0, 2, {}},
        {"Quality", "Output", ffgl::kTypeOption, 1, 0, 0, {"Draft 640", "Normal 960", "High 1280", "Full 1920"}},
        {"Reset", "Output", ffgl::kTypeEvent, 0, 0, 0, {}},
        {"FX Opacity", "Output", ffgl::kTypeStandard, 1, 0, 1, {}},
    };
    return rows;
}

// The ten styles, columns "Flow" to "Contrast" (rows 1 to 16).
const float kExpectedPresets[10][16] = {
    {0.45f, 2.2f, 0.25f, 0.35f, 0, 0, 0, 0, 0.12f, 0.35f, 0.5f, 0, 0.3f, 0.35f, 1.15f, 1.05f},
    {0.7f, 1.4f, 0.4f, 0.1f, 0, 0, 0, 0, 0.06f, 0.15f, 0.8f, 0, 0, 0.1f, 1.2f, 1},
    {0.35f, 3, 0.5f, 0, 0, 0.18f, 0, 0, 0.08f, 0.1f, 0.9f, 0.08f, 0.1f, 0, 0.8f, 1},
    {0.2f, 1.2f, 0.2f, 0, 0.6f, 0.05f, 0, 0, 0.1f, 0.25f, 0.7f, 0, 0.4f, 0.2f, 1.1f, 1.05f},
    {0.3f, 1.6f, 0.2f, 0.2f, 0, 0, 0, 0.5f, 0.09f, 0.3f, 0.5f, 0, 0.2f, 0.3f, 1.2f, 1.05f},
    {0.15f, 2.5f, 0.15f, 0.05f, 0, -0.4f, 0, 0, 0.07f, 0.2f, 0.8f, 0, 0.1f, 0.2f, 1.1f, 1},
    {0.12f, 2, 0.2f, 0, 0, 0, 0.45f, 0.06f, 0.14f, 0.3f, 0.4f, 0.02f, 0.1f, 0.15f, 1.15f, 1.05f},
    {0.25f, 1, 0.12f, 0.15f, 0, 0, 0.03f, 0, 0.05f, 0.25f, 1, 0, 0, 0.05f, 1.25f, 0.95f},
    {1, 3.5f, 0.9f, 0.3f, 0, 0, 0, 0, 0.16f, 0.4f, 0.6f, 0, 0.5f, 0.45f, 1.2f, 1.15f},
    {0.3f, 5, 0.1f, 0.8f, 0, 0, 0, 0, 0.2f, 0.5f, 0.35f, 0, 0.7f, 0.7f, 1.2f, 1.1f},
};

// Comparing bit patterns makes equality exact and also distinguishes −0 from 0.
std::vector<uint32_t> valueBits(const Morvanith& effect)
{
    std::vector<uint32_t> bits;
    for (const auto& v : effect.values)
        bits.push_back(bitsOf(v));
    return bits;
}

using EventList = std::vector<std::pair<FFUInt32, uint64_t>>;

// One value event per preset row, hosts 1 to 16 in ascending order: the order applyStylePreset is
// expected to report them.
EventList presetEvents()
{
    EventList events;
    for (FFUInt32 host = 1; host <= 16; ++host)
        events.emplace_back(host, ffgl::kEventValue);
    return events;
}

// Values after loading style s over `before`: rows 1..16 exactly the style's, the rest untouched.
std::vector<uint32_t> withPreset(std::vector<uint32_t> before, int style)
{
    // Style s uses table row s − 1, and column c lands in host row c + 1, because row 0 is Style
    // itself.
    for (int column = 0; column < 16; ++column)
        before[static_cast<size_t>(column + 1)] = bitsOf(kExpectedPresets[style - 1][column]);
    return before;
}

TEST(MorvanithParams, HostSeesTwentyFourRowsAndTheSpectrum)
{
    Morvanith effect;
    // 25 parameters: the 24 rows above plus the FFT buffer at 24.
    ASSERT_EQ(effect.numParameters(), 25u);
    EXPECT_EQ(effect.minInputs(), 1u);
    EXPECT_EQ(effect.maxInputs(), 1u);
    const auto& rows = expectedHostRows();
    ASSERT_EQ(rows.size(), 24u);
    for (FFUInt32 host = 0; host < 24; ++host) {
        const HostRow& want = rows[host];
        SCOPED_TRACE(want.name);
        const ffgl::ParamDeclaration* got = effect.parameter(host);
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(got->name, want.name);
        EXPECT_EQ(got->group, want.group);
        EXPECT_EQ(got->type, want.type);
        EXPECT_EQ(got->defaultValue, want.defaultValue);
        EXPECT_EQ(effect.values[host].load(), want.defaultValue) << "current value starts at the default";
        // Only standard rows declare a range; option and event rows do not.
        EXPECT_EQ(got->hasRange, want.type == ffgl::kTypeStandard);
        if (want.type == ffgl::kTypeStandard) {
            EXPECT_EQ(got->range.min, want.min);
            EXPECT_EQ(got->range.max, want.max);
        }
        ASSERT_EQ(got->elementCount, want.elements.size());
        EXPECT_EQ(got->elementNames, want.elements);
        // Option values are the element indices 0, 1, 2 and so on, stored as floats.
        for (FFUInt32 j = 0; j < got->elementCount; ++j)
            EXPECT_EQ(got->elementValues[j].load(), static_cast<float>(j));
    }
    const ffgl::ParamDeclaration* audio = effect.parameter(24);
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(audio->name, "Audio FFT");
    EXPECT_EQ(audio->type, static_cast<FFUInt32>(ffgl::kTypeBuffer));
    EXPECT_EQ(audio->usage, static_cast<FFUInt32>(ffgl::kUsageFFT));
    EXPECT_EQ(audio->elementCount, 2048u);
    EXPECT_EQ(audio->group, "");
    EXPECT_FALSE(audio->hasRange);
    // Anything past the buffer row yields null.
    EXPECT_EQ(effect.parameter(25), nullptr);
    // Option rows display as whole numbers and standard rows with two decimals.
    EXPECT_STREQ(effect.getParameterDisplay(0), "1");
    EXPECT_STREQ(effect.getParameterDisplay(kFlowScale), "2.20");
    EXPECT_STREQ(effect.getParameterDisplay(kContrast), "1.05");
    EXPECT_STREQ(effect.getParameterDisplay(kQuality), "1");

    // The rows as the factory hands them over: only option rows carry text, no row a colour, and the
    // unused ranges are as tabled.
    const fx::EffectDescriptor d = descriptor();
    EXPECT_EQ(d.params, kParamTable);
    // The table's count of 24 leaves out the FFT buffer, which the effect adds on its own.
    EXPECT_EQ(d.paramCount, 24);
    EXPECT_FALSE(d.isSource);
    EXPECT_TRUE(d.wantsAudio);
    for (int row = 0; row < kRowCount; ++row) {
        const fx::ParamSpec& entry = kParamTable[row];
        EXPECT_EQ(entry.rgb, 0u) << entry.name;
        EXPECT_EQ(entry.text != nullptr, entry.kind == fx::ParamKind::Option) << entry.name;
        if (entry.kind == fx::ParamKind::Option) {
            EXPECT_EQ(entry.minValue, 0.0f) << entry.name;
            EXPECT_EQ(entry.maxValue, 0.0f) << entry.name;
        }
    }
    // Unlike option rows, whose range is 0 to 0, the Reset event row carries 0 to 1.
    EXPECT_EQ(kParamTable[kReset].kind, fx::ParamKind::Event);
    EXPECT_EQ(kParamTable[kReset].minValue, 0.0f);
    EXPECT_EQ(kParamTable[kReset].maxValue, 1.0f);
}

TEST(MorvanithParams, PresetTableIsTheStylesAndOilSmearIsTheDefault)
{
    for (int style = 0; style < kStyleCount; ++style)
        for (int column = 0; column < kPresetColumns; ++column) {
            const float v = kStylePresets[style][column];
            EXPECT_EQ(v, kExpectedPresets[style][column]) << "style " << style + 1 << " column " << column + 1;
            // Each preset value must lie within the range of the row it is written to.
            const fx::ParamSpec& row = kParamTable[column + 1];
            EXPECT_GE(v, row.minValue) << "style " << style + 1 << " " << row.name;
            EXPECT_LE(v, row.maxValue) << "style " << style + 1 << " " << row.name;
        }
    // A new instance starts with style 1's values, matching Style's default of 1.
    Morvanith effect;
    for (int column = 0; column < 16; ++column)
        EXPECT_EQ(effect.values[static_cast<size_t>(column + 1)].load(), kExpectedPresets[0][column])
            << kParamTable[column + 1].name;
}

// Each style writes exactly rows 1 to 16 and raises their 16 events; the rows outside the presets
// keep their distinct values.
TEST(MorvanithParams, ApplyStylePresetWritesSixteenValuesAndTellsTheHost)
{
    for (int style = 1; style <= 10; ++style) {
        SCOPED_TRACE("style " + std::to_string(style));
        Morvanith effect;
        // Distinct values in the rows no preset touches.
        const std::pair<int, float> others[] = {{kStyle, 7}, {kDryWet, 0.3f}, {kBeatReveal, 2}, {kRevealAmount, 0.9f},
                                                {kAudioFlow, 1.5f}, {kQuality, 3}, {kReset, 1}, {kFxOpacity, 0.4f}};
        for (const auto& [row, value] : others)
            effect.setParamValue(row, value);
        // Drains the events from the setup writes so that only the preset's own events are
        // compared.
        collectEvents(effect);
        const std::vector<uint32_t> before = valueBits(effect);
        effect.applyStylePreset(style);
        EXPECT_EQ(valueBits(effect), withPreset(before, style));
        EXPECT_EQ(collectEvents(effect), presetEvents());
    }
    // 0 (Custom), values past 10 and extreme integers load nothing and raise no events.
    for (int style : {0, 11, -1, 12, INT_MAX, INT_MIN}) {
        Morvanith effect;
        // Oil Smear's values equal the defaults, so a distinct Flow Scale is needed to expose any
        // load.
        effect.setParamValue(kFlowScale, 9.0f);
        collectEvents(effect);
        const std::vector<uint32_t> before = valueBits(effect);
        effect.applyStylePreset(style);
        EXPECT_EQ(valueBits(effect), before) << style;
        EXPECT_TRUE(collectEvents(effect).empty()) << style;
    }
}

TEST(MorvanithParams, StyleWatchLoadsAPresetOnlyWhenTheStyleChangesAfterTheFirstFrame)
{
    struct Frame {
        std::vector<std::pair<FFUInt32, float>> hostWrites;  // before the frame
        int loads;       // style loaded on this frame, 0 for none
        int lastStyle;   // recorded afterwards
    };
    struct Scenario {
        const char* label;
        std::vector<Frame> frames;
    };
    const FFUInt32 style = kStyle;
    // The first watch only records the style. After that, a change to 1 to 10 loads that preset,
    // while 0 or anything above 10 is recorded without a load. Only the value present at the watch
    // counts, and host writes pass through option rounding first: 2.5 becomes 3 and 0.4 becomes 0.
    const Scenario scenarios[] = {
        {"a fresh instance only records Oil Smear", {{{}, 0, 1}, {{}, 0, 1}}},
        {"Oil Smear to Smoke", {{{}, 0, 1}, {{{style, 3}}, 3, 3}}},
        {"a style restored with edited values keeps them on the first frame",
         {{{{style, 3}, {kFlowScale, 0.5f}, {kFade, 0.9f}}, 0, 3}, {{}, 0, 3}, {{{style, 1}}, 1, 1}}},
        {"Custom loads nothing, then Wind loads", {{{}, 0, 1}, {{{style, 0}}, 0, 0}, {{{style, 4}}, 4, 4}}},
        {"Custom on the first frame, then a style loads", {{{{style, 0}}, 0, 0}, {{{style, 5}}, 5, 5}}},
        {"above 10 is recorded and loads nothing",
         {{{}, 0, 1}, {{{style, 12}}, 0, 12}, {{{style, 12}}, 0, 12}, {{{style, 2}}, 2, 2}}},
        {"above 10 on the first frame", {{{{style, 11}}, 0, 11}, {{{style, 1}}, 1, 1}}},
        {"the same style again does nothing, edits stay",
         {{{}, 0, 1}, {{{style, 3}}, 3, 3}, {{{kFlowScale, 0.9f}, {style, 3}}, 0, 3}}},
        {"only the style seen at the frame counts",
         {{{}, 0, 1}, {{{style, 5}, {style, 9}, {style, 6}}, 6, 6}}},
        {"a change and back between frames is no change", {{{}, 0, 1}, {{{style, 5}, {style, 1}}, 0, 1}}},
        {"the host's option rounding feeds the watch", {{{}, 0, 1}, {{{style, 2.5f}}, 3, 3}, {{{style, 0.4f}}, 0, 0}}},
        {"rows outside the presets keep their values",
         {{{}, 0, 1},
          {{{kDryWet, 0.3f}, {kBeatReveal, 2}, {kRevealAmount, 0.9f}, {kAudioFlow, 0.7f}, {kQuality, 3},
            {kReset, 1}, {kFxOpacity, 0.4f}, {style, 10}},
           10, 10}}},
    };
    for (const Scenario& s : scenarios) {
        SCOPED_TRACE(s.label);
        WatchedMorvanith effect;
        // −1 marks that no frame has been watched yet.
        EXPECT_EQ(effect.lastStyle, -1);
        for (size_t f = 0; f < s.frames.size(); ++f) {
            const Frame& frame = s.frames[f];
            SCOPED_TRACE("frame " + std::to_string(f));
            for (const auto& [host, value] : frame.hostWrites)
                ASSERT_EQ(effect.setFloatParameter(host, value), ffgl::kSuccess);
            // Drains the events from the host writes so that only the watch's own events are
            // checked.
            collectEvents(effect);
            const std::vector<uint32_t> before = valueBits(effect);
            effect.watchStyle();
            EXPECT_EQ(effect.lastStyle, frame.lastStyle);
            // A load must leave rows 0 and 17 to 23 as they were and raise exactly the 16 preset
            // events.
            if (frame.loads > 0) {
                EXPECT_EQ(valueBits(effect), withPreset(before, frame.loads));
                EXPECT_EQ(collectEvents(effect), presetEvents());
            } else {
                EXPECT_EQ(valueBits(effect), before);
                EXPECT_TRUE(collectEvents(effect).empty());
            }
        }
    }
}

TEST(MorvanithParams, SmokeSetsItsTellingValues)
{
    WatchedMorvanith effect;
    // The first watch only records Oil Smear, so the change to 3 (Smoke) on the second watch is
    // what loads.
    effect.watchStyle();
    ASSERT_EQ(effect.setFloatParameter(kStyle, 3), ffgl::kSuccess);
    effect.watchStyle();
    EXPECT_EQ(effect.values[kFlowScale].load(), 3.0f);
    EXPECT_EQ(effect.values[kDriftY].load(), 0.18f);
    EXPECT_EQ(effect.values[kFade].load(), 0.08f);
    EXPECT_EQ(collectEvents(effect).size(), 16u);
}

TEST(MorvanithParams, NormalisedExchangeOfFlowScale)
{
    SKIP_UNLESS_NORMALISED_EXCHANGE();
    Morvanith effect;
    ASSERT_EQ(effect.setFloatParameter(kFlowScale, 0.5f), ffgl::kSuccess);
    // A normalised 0.5 maps linearly onto 0.2 to 12: 0.2 + 0.5 × 11.8 = 6.1, which reads back as
    // 0.5 and displays as 6.10.
    EXPECT_FLOAT_EQ(effect.values[kFlowScale], 6.1f);
    EXPECT_NEAR(effect.getFloatParameter(kFlowScale), 0.5f, 1e-6f);
    EXPECT_STREQ(effect.getParameterDisplay(kFlowScale), "6.10");
    EXPECT_EQ(effect.parameter(kFlowScale)->defaultValue, 2.2f) << "declared in parameter units";
    // Normalised writes outside 0 to 1 are clamped to the row's own range: Flow to 1, Drift X to
    // −1.
    ASSERT_EQ(effect.setFloatParameter(kFlow, 1.7f), ffgl::kSuccess);
    EXPECT_EQ(effect.values[kFlow].load(), 1.0f);
    ASSERT_EQ(effect.setFloatParameter(kDriftX, -3.0f), ffgl::kSuccess);
    EXPECT_EQ(effect.values[kDriftX].load(), -1.0f);
}

TEST(MorvanithParams, RangedExchangeOfFlowScaleAndQuality)
{
    // From here on, values are exchanged in the row's own units instead of 0 to 1.
    ffgl::noteHostUsesRanges();
    Morvanith effect;
    EXPECT_EQ(effect.parameter(kFlowScale)->defaultValue, 2.2f);
    ASSERT_EQ(effect.setFloatParameter(kFlowScale, 6.1f), ffgl::kSuccess);
    EXPECT_EQ(effect.values[kFlowScale].load(), 6.1f);
    EXPECT_EQ(effect.getFloatParameter(kFlowScale), 6.1f);
    // Writes above the range are clamped, here to Flow Scale's maximum of 12.
    ASSERT_EQ(effect.setFloatParameter(kFlowScale, 40.0f), ffgl::kSuccess);
    EXPECT_EQ(effect.values[kFlowScale].load(), 12.0f);

    // Option writes round half away from zero: 2.4 gives 2 and 2.5 gives 3. −1 is stored as 0,
    // while 7 is kept as 7 although Quality has four elements.
    const std::pair<float, float> quality[] = {{2.4f, 2}, {2.5f, 3}, {-1, 0}, {7, 7}};
    for (const auto& [written, stored] : quality) {
        ASSERT_EQ(effect.setFloatParameter(kQuality, written), ffgl::kSuccess);
        EXPECT_EQ(effect.values[kQuality].load(), stored) << written;
        EXPECT_EQ(effect.getFloatParameter(kQuality), stored) << written;
    }
    EXPECT_STREQ(effect.getParameterDisplay(kQuality), "7");
}

TEST(MorvanithParams, HostWritesThatMustNotChangeAnything)
{
    Morvanith effect;
    ASSERT_EQ(effect.setFloatParameter(kFlow, 0.8f), ffgl::kSuccess);
    const std::vector<uint32_t> before = valueBits(effect);
    // A NaN write is refused. Writes to the FFT buffer row report success but change no value and
    // no element. Host 25 is refused.
    EXPECT_EQ(effect.setFloatParameter(kFlow, std::numeric_limits<float>::quiet_NaN()), ffgl::kFail);
    EXPECT_EQ(effect.setFloatParameter(24, 0.7f), ffgl::kSuccess);
    EXPECT_EQ(effect.setFloatParameter(24, std::numeric_limits<float>::infinity()), ffgl::kSuccess);
    EXPECT_EQ(effect.setFloatParameter(25, 0.7f), ffgl::kFail);
    EXPECT_EQ(valueBits(effect), before);
    for (FFUInt32 k = 0; k < 2048; ++k)
        ASSERT_EQ(effect.parameter(24)->elementValues[k].load(), 0.0f);
}

TEST(MorvanithParams, SetParamValueAndReset)
{
    Morvanith effect;
    // setParamValue stores the value as given, even below Flow Scale's minimum of 0.2, and raises
    // one value event for host 2.
    effect.setParamValue(kFlowScale, 0.123456f);
    EXPECT_EQ(effect.values[kFlowScale].load(), 0.123456f) << "below the range, stored as given";
    EXPECT_EQ(collectEvents(effect), (EventList{{2, ffgl::kEventValue}}));

    for (float v : {1.0f, 0.0f, 1.0f, 0.0f})
        ASSERT_EQ(effect.setFloatParameter(kReset, v), ffgl::kSuccess);
    // Four writes set the event once; reading it consumes the flag, so a second read is false.
    EXPECT_TRUE(effect.eventFired(kReset));
    EXPECT_FALSE(effect.eventFired(kReset));
}

TEST(MorvanithParams, RoundToIndexTakesHalvesAwayFromZero)
{
    // Halves go away from zero in both directions. The floats just below 0.5 must still give 0,
    // which a float v + 0.5 would round to 1.
    const std::pair<float, int> cases[] = {
        {0.0f, 0},   {-0.0f, 0},   {0.49f, 0},  {0.5f, 1},   {1.5f, 2},    {2.5f, 3},    {2.4999f, 2},
        {7.0f, 7},   {10.5f, 11},  {-0.49f, 0}, {-0.5f, -1}, {-1.5f, -2},  {-2.5f, -3},  {-2.0f, -2},
        {-7.51f, -8}, {12345.0f, 12345}, {1e-30f, 0}, {-1e-30f, 0},
        // The floats next to one half, where v + 0.5 computed in float already lands on 1.
        {0.49999997f, 0}, {-0.49999997f, 0}, {0.50000006f, 1}, {999999.5f, 1000000},
    };
    for (const auto& [value, index] : cases)
        EXPECT_EQ(roundToIndex(value), index) << value;

    // Far outside any list the result saturates instead of overflowing.
    const int top = roundToIndex(1e20f);
    EXPECT_GT(top, 12345);
    EXPECT_EQ(roundToIndex(FLT_MAX), top);
    EXPECT_EQ(roundToIndex(std::numeric_limits<float>::infinity()), top);
    // 3e9 is beyond the int range and must saturate high rather than wrap to a negative value.
    EXPECT_GE(roundToIndex(3e9f), 12345);
    const int bottom = roundToIndex(-1e20f);
    EXPECT_LT(bottom, -12345);
    EXPECT_EQ(roundToIndex(-FLT_MAX), bottom);
    EXPECT_EQ(roundToIndex(-std::numeric_limits<float>::infinity()), bottom);
}

} // namespace
} // namespace unit
