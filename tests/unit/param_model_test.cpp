// The framework's parameter model seen from both sides: what the registry tells the host, how host
// writes and reads are converted, and what the effect side reads back and raises.
#include "probe_effect.h"

#include <cmath>
#include <cstdio>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace unit {
namespace {

// Rejected inputs: the code turns down NaN and either infinity for numeric kinds.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
// Row value for the spectrum entry, which belongs to no table row.
constexpr int kNone = -1;

// What the host should see at one host index. The row is kNone for the spectrum, and part is the
// colour component 0..3, or 0 for other kinds.
struct HostEntry {
    int row;
    int part;
    const char* name;
    FFUInt32 type;
    const char* group;
    float defaultValue;
};

// Colour defaults worked out by hand: 0xFF0000 is pure red (hue 0); 0x336699 is
// (0.2, 0.4, 0.6): blue is largest, hue = ((0.2 - 0.4) / 0.4 + 4) / 6 = 7/12, saturation 0.4 / 0.6.
const HostEntry kExpectedMap[hCount] = {
    {kGain, 0, "Gain", ffgl::kTypeStandard, "Mix", 0.25f},
    {kSteps, 0, "Steps", ffgl::kTypeInteger, "Mix", 3.0f},
    {kEnabled, 0, "Enabled", ffgl::kTypeBoolean, "", 1.0f},
    {kMode, 0, "Mode", ffgl::kTypeOption, "", 1.0f},
    {kPick, 0, "Pick", ffgl::kTypeOption, "Mix", 0.0f},
    {kLone, 0, "Lone", ffgl::kTypeOption, "", 0.0f},
    {kFire, 0, "Fire", ffgl::kTypeEvent, "Mix", 0.0f},
    {kLabel, 0, "Label", ffgl::kTypeText, "", 0.0f},
    {kTint, 0, "Tint", ffgl::kTypeHue, "Look", 0.0f},
    {kTint, 1, "Tint_saturation", ffgl::kTypeSaturation, "Look", 1.0f},
    {kTint, 2, "Tint_brightness", ffgl::kTypeBrightness, "Look", 1.0f},
    {kTint, 3, "Tint_alpha", ffgl::kTypeAlpha, "Look", 1.0f},
    {kShade, 0, "Shade", ffgl::kTypeHue, "", 7.0f / 12.0f},
    {kShade, 1, "Shade_saturation", ffgl::kTypeSaturation, "", 2.0f / 3.0f},
    {kShade, 2, "Shade_brightness", ffgl::kTypeBrightness, "", 0.6f},
    {kShade, 3, "Shade_alpha", ffgl::kTypeAlpha, "", 1.0f},
    {kImage, 0, "Image", ffgl::kTypeFile, "Files", 0.0f},
    {kAnyFile, 0, "Any", ffgl::kTypeFile, "", 0.0f},
    {kNote, 0, "Note", ffgl::kTypeText, "", 0.0f},
    {kBig, 0, "Big", ffgl::kTypeInteger, "", 0.0f},
    {kWide, 0, "Wide", ffgl::kTypeStandard, "", 0.0f},
    {kFixed, 0, "Fixed", ffgl::kTypeStandard, "", 2.0f},
    {kBlank, 0, "Blank", ffgl::kTypeOption, "", 0.0f},
    {kNone, 0, "Audio FFT", ffgl::kTypeBuffer, "", 0.0f},
};

// Each test makes a fresh instance, so no write carries over from an earlier case.
class ParamModel : public ::testing::Test {
protected:
    std::unique_ptr<ProbeEffect> fresh() { return std::make_unique<ProbeEffect>(probeDescriptor()); }
};

TEST_F(ParamModel, RegistryDeclaresEveryKindAtItsHostIndexAndSkipsUnknownKinds)
{
    auto effect = fresh();
    // Host indices are counted one per declared parameter, with four for each colour and one for
    // the spectrum.
    ASSERT_EQ(effect->numParameters(), static_cast<FFUInt32>(hCount));
    ASSERT_EQ(effect->hostParams.size(), static_cast<size_t>(hCount));
    // The spectrum parameter is placed after all rows, at the last host index.
    EXPECT_EQ(effect->audioParamIndex, static_cast<int32_t>(hAudio));
    EXPECT_EQ(effect->minInputs(), 1u);
    EXPECT_EQ(effect->maxInputs(), 1u);

    for (FFUInt32 host = 0; host < hCount; ++host) {
        SCOPED_TRACE("host index " + std::to_string(host));
        const HostEntry& want = kExpectedMap[host];
        const ffgl::ParamDeclaration* got = effect->parameter(host);
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(got->name, want.name);
        EXPECT_EQ(got->type, want.type);
        EXPECT_EQ(got->group, want.group);
        EXPECT_NEAR(got->defaultValue, want.defaultValue, 1e-6f);
        EXPECT_EQ(effect->hostParams[host].row, want.row);
        EXPECT_EQ(effect->hostParams[host].part, want.part);
        // Only standard and integer parameters declare a range.
        const bool ranged = want.type == ffgl::kTypeStandard || want.type == ffgl::kTypeInteger;
        EXPECT_EQ(got->hasRange, ranged);
        EXPECT_EQ(got->usage, host == hAudio ? static_cast<FFUInt32>(ffgl::kUsageFFT)
                                             : static_cast<FFUInt32>(ffgl::kUsageStandard));
    }
    // One past the last index has no declaration and answers null.
    EXPECT_EQ(effect->parameter(hCount), nullptr);

    // Ranges in parameter units, exactly the table's.
    const struct { FFUInt32 host; float min, max; } ranges[] = {
        {hGain, -1.0f, 3.0f}, {hSteps, 0.0f, 10.0f}, {hBig, -3e9f, 3e9f}, {hWide, -1e38f, 1e38f}, {hFixed, 2.0f, 2.0f}};
    // Compared exactly, so an empty range such as Fixed's 2..2 and the ±3e9 and ±1e38 bounds must
    // pass through unchanged.
    for (const auto& r : ranges) {
        EXPECT_EQ(effect->parameter(r.host)->range.min, r.min) << r.host;
        EXPECT_EQ(effect->parameter(r.host)->range.max, r.max) << r.host;
    }

    // Option elements: every piece between '|' counts, empty ones included; element j has value j.
    const struct { FFUInt32 host; std::vector<std::string> names; } options[] = {
        {hMode, {"A", "B", ""}}, {hPick, {"x", "", "y"}}, {hLone, {""}}, {hBlank, {""}}};
    // The names are split on '|', so "A|B|" gives three elements and an empty string gives one
    // empty element.
    for (const auto& o : options) {
        const ffgl::ParamDeclaration* d = effect->parameter(o.host);
        ASSERT_EQ(d->elementCount, o.names.size()) << o.host;
        EXPECT_EQ(d->elementNames, o.names) << o.host;
        for (FFUInt32 j = 0; j < d->elementCount; ++j)
            EXPECT_EQ(d->elementValues[j].load(), static_cast<float>(j)) << o.host << " element " << j;
    }

    EXPECT_EQ(effect->parameter(hLabel)->defaultText, "hello");
    EXPECT_EQ(effect->parameter(hNote)->defaultText, "");
    EXPECT_EQ(effect->parameter(hImage)->fileExtensions, std::vector<std::string>{"png"});
    EXPECT_EQ(effect->parameter(hImage)->defaultText, "");
    EXPECT_TRUE(effect->parameter(hAnyFile)->fileExtensions.empty());

    // The spectrum declares 2048 elements, all starting at zero.
    const ffgl::ParamDeclaration* audio = effect->parameter(hAudio);
    ASSERT_EQ(audio->elementCount, 2048u);
    for (FFUInt32 k = 0; k < audio->elementCount; ++k)
        ASSERT_EQ(audio->elementValues[k].load(), 0.0f) << k;

    // The unknown row declares nothing, yet keeps the index the running count had reached.
    for (FFUInt32 host = 0; host < hCount; ++host)
        EXPECT_NE(effect->parameter(host)->name, "Ghost");
    // Row 4 is the unknown kind. It records 4, the count reached so far, and the Pick row after it
    // also starts at 4. The colour rows 9 and 10 each take four indices, which is why the numbers
    // jump from 8 to 12 to 16.
    const int32_t firstHost[kProbeRows] = {0, 1, 2, 3, 4, 4, 5, 6, 7, 8, 12, 16, 17, 18, 19, 20, 21, 22};
    for (int row = 0; row < kProbeRows; ++row)
        EXPECT_EQ(effect->firstHostIndex[static_cast<size_t>(row)], firstHost[row]) << "row " << row;
}

TEST_F(ParamModel, InitialStateFollowsTheRowKinds)
{
    auto effect = fresh();
    // Current values: defaults for the four numeric kinds (a boolean keeps 0.7 as given), zero otherwise.
    const float values[kProbeRows] = {0.25f, 3, 0.7f, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0};
    // Row 2 is a boolean whose default of 0.7 is stored without rounding. Row 16 is Fixed, with
    // its default of 2.
    for (int row = 0; row < kProbeRows; ++row)
        EXPECT_EQ(effect->values[static_cast<size_t>(row)].load(), values[row]) << "row " << row;
    for (int row = 0; row < kProbeRows; ++row) {
        // Only the two colour rows carry components, and all other rows keep four zeros.
        const bool colour = row == kTint || row == kShade;
        for (int part = 0; part < 4 && !colour; ++part)
            EXPECT_EQ(effect->colors[static_cast<size_t>(row * 4 + part)].load(), 0.0f) << "row " << row;
        const std::string text = row == kLabel ? "hello" : "";
        EXPECT_EQ(effect->paramText(row), text) << "row " << row;
    }
    // Tint defaults to hue 0 at full saturation, brightness and alpha.
    const float tint[4] = {0, 1, 1, 1};
    const float shade[4] = {7.0f / 12.0f, 2.0f / 3.0f, 0.6f, 1};
    for (int part = 0; part < 4; ++part) {
        EXPECT_NEAR(effect->colors[static_cast<size_t>(kTint * 4 + part)], tint[part], 1e-6f);
        EXPECT_NEAR(effect->colors[static_cast<size_t>(kShade * 4 + part)], shade[part], 1e-6f);
    }

    // Standard values and colour components are shown with two decimals (7/12 shows as "0.58").
    // Integers, booleans and options are shown as whole numbers, and texts as themselves. Files
    // with no text and the spectrum show "".
    const char* displays[hCount] = {"0.25", "3", "1", "1", "0", "0", "0", "hello", "0.00", "1.00", "1.00", "1.00",
                                    "0.58", "0.67", "0.60", "1.00", "", "", "", "0", "0.00", "2.00", "0", ""};
    for (FFUInt32 host = 0; host < hCount; ++host)
        EXPECT_STREQ(effect->getParameterDisplay(host), displays[host]) << "host index " << host;
}

TEST_F(ParamModel, SourcesAndEffectsWithoutAudioDeclareWhatTheyAskFor)
{
    // A source with no audio takes no inputs and declares no spectrum, so hAudio lies past the end
    // and a write to it fails.
    ProbeEffect source(probeDescriptor(true, false));
    EXPECT_EQ(source.minInputs(), 0u);
    EXPECT_EQ(source.maxInputs(), 0u);
    EXPECT_EQ(source.audioParamIndex, -1);
    EXPECT_EQ(source.numParameters(), static_cast<FFUInt32>(hAudio));
    EXPECT_EQ(source.setFloatParameter(hAudio, 0.5f), ffgl::kFail);

    // An effect with no rows still gets its spectrum parameter, at host index 0.
    ProbeEffect empty(fx::EffectDescriptor{probeTable(), 0, false, true});
    ASSERT_EQ(empty.numParameters(), 1u);
    EXPECT_EQ(empty.audioParamIndex, 0);
    EXPECT_EQ(empty.parameter(0)->name, "Audio FFT");
    // A spectrum write succeeds, but the value reads back as 0.
    EXPECT_EQ(empty.setFloatParameter(0, 1.0f), ffgl::kSuccess);
    EXPECT_EQ(empty.getFloatParameter(0), 0.0f);
}

// The expected outcome of one host write. stored is compared against the value slot, or the colour
// slot for colour kinds; edgesAdded is the change in the row's rising-edge count.
struct WriteCase {
    const char* label;
    FFUInt32 host;
    float written;
    float stored;          // in the row's units (or the colour component)
    float readBack;        // what getFloatParameter answers afterwards
    const char* display;   // null: not checked here
    int edgesAdded;
};

// Applies one host write to a fresh instance: only the addressed slot (and for an event its
// rising-edge counter) may change, and it must hold the expected value.
void checkWrite(const WriteCase& c)
{
    SCOPED_TRACE(c.label);
    ProbeEffect effect(probeDescriptor());
    const ParamState before = captureState(effect);
    ASSERT_EQ(effect.setFloatParameter(c.host, c.written), ffgl::kSuccess);
    const HostEntry& entry = kExpectedMap[c.host];
    // Colour kinds are taken as the contiguous type range from hue to alpha.
    const bool colour = entry.type >= ffgl::kTypeHue && entry.type <= ffgl::kTypeAlpha;
    // Colour components live at row·4 + part, and every other kind at its row.
    const size_t slot = static_cast<size_t>(colour ? entry.row * 4 + entry.part : entry.row);
    const float stored = colour ? effect.colors[slot].load() : effect.values[slot].load();
    EXPECT_FLOAT_EQ(stored, c.stored);
    EXPECT_FLOAT_EQ(effect.getFloatParameter(c.host), c.readBack);
    if (c.display) {
        EXPECT_STREQ(effect.getParameterDisplay(c.host), c.display);
    }

    // Starts from the earlier snapshot and changes only the addressed slot and the row's edge
    // count. Any other change in the instance then makes the comparison fail.
    ParamState expected = before;
    (colour ? expected.colors : expected.values)[slot] = bitsOf(stored);
    expected.edges[static_cast<size_t>(entry.row)] += c.edgesAdded;
    EXPECT_TRUE(captureState(effect) == expected) << "a write touched more than its own slot";
}

// Kinds that convert the same way whether or not the host exchanges ranged values.
const WriteCase kModeFreeWrites[] = {
    {"boolean 0.5 is off", hEnabled, 0.5f, 0, 0, "0", 0},
    {"boolean 0.51 is on", hEnabled, 0.51f, 1, 1, "1", 0},
    {"boolean negative", hEnabled, -3, 0, 0, "0", 0},
    {"boolean large", hEnabled, 9, 1, 1, "1", 0},
    {"option 2.4 -> 2", hMode, 2.4f, 2, 2, "2", 0},
    {"option 2.5 -> 3", hMode, 2.5f, 3, 3, "3", 0},
    {"option 0.49 -> 0", hMode, 0.49f, 0, 0, "0", 0},
    {"option -1 -> 0", hMode, -1, 0, 0, "0", 0},
    {"option past the last element kept", hMode, 7, 7, 7, "7", 0},
    {"option huge index kept", hMode, 1e20f, 1e20f, 1e20f, "100000002004087734272", 0},
    {"option on another row", hPick, 1.5f, 2, 2, "2", 0},
    // Odd whole numbers between 2^23 and 2^24 and the float just below one half: in float, + 0.5
    // turns the first into a tie that rounds to even and the second into exactly 1.
    {"option odd above 2^23 kept whole", hMode, 8388609.0f, 8388609, 8388609, "8388609", 0},
    {"option 16777215 kept whole", hMode, 16777215.0f, 16777215, 16777215, "16777215", 0},
    {"option just below one half -> 0", hMode, 0.49999997f, 0, 0, "0", 0},
    {"event odd above 2^23 shown whole", hFire, 8388609.0f, 8388609, 8388609, "8388609", 1},
    {"event 16777215 shown whole", hFire, 16777215.0f, 16777215, 16777215, "16777215", 1},
    {"event just below one half shown 0", hFire, 0.49999997f, 0.49999997f, 0.49999997f, "0", 0},
    {"colour saturation above one", hTintSat, 1.5f, 1, 1, "1.00", 0},
    {"colour saturation below zero", hTintSat, -0.2f, 0, 0, "0.00", 0},
    {"colour hue", hShade, 0.3f, 0.3f, 0.3f, "0.30", 0},
    {"colour brightness above one", hShadeBright, 7, 1, 1, "1.00", 0},
    {"colour alpha", hTintAlpha, 0.25f, 0.25f, 0.25f, "0.25", 0},
    {"event rising edge, value kept unclamped", hFire, 2.5f, 2.5f, 2.5f, "3", 1},
    {"event 0.5 is no edge", hFire, 0.5f, 0.5f, 0.5f, "1", 0},
    {"event negative kept, shown rounded half up", hFire, -0.7f, -0.7f, -0.7f, "-1", 0},
};

TEST_F(ParamModel, NormalisedHostWritesMapOntoTheRangeAndReadBackNormalised)
{
    // Skipped when the host exchange is not normalised, since these cases treat written floats as
    // fractions of the range.
    SKIP_UNLESS_NORMALISED_EXCHANGE();
    // For the −1..3 range, the stored value is −1 + 4·w, so 0.875 maps to 2.5; the read-back is (v
    // + 1)/4. For 0..10, 0.25 maps to 2.5, which rounds to 3 and reads back as 0.3. The empty
    // range cannot be scaled back, so it reads back 2.
    const WriteCase cases[] = {
        {"float 0.5 -> middle of -1..3", hGain, 0.5f, 1.0f, 0.5f, "1.00", 0},
        {"float 0.25", hGain, 0.25f, 0.0f, 0.25f, "0.00", 0},
        {"float 0.875", hGain, 0.875f, 2.5f, 0.875f, "2.50", 0},
        {"float 1.7 -> max", hGain, 1.7f, 3.0f, 1.0f, "3.00", 0},
        {"float 1e30 -> max", hGain, 1e30f, 3.0f, 1.0f, "3.00", 0},
        {"float -3 -> min", hGain, -3.0f, -1.0f, 0.0f, "-1.00", 0},
        {"float 0 -> min", hGain, 0.0f, -1.0f, 0.0f, "-1.00", 0},
        {"float -0 -> min", hGain, -0.0f, -1.0f, 0.0f, "-1.00", 0},
        {"integer 2.5 rounds half up", hSteps, 0.25f, 3, 0.3f, "3", 0},
        {"integer 7.5 rounds half up", hSteps, 0.75f, 8, 0.8f, "8", 0},
        {"integer 1.25 rounds down", hSteps, 0.125f, 1, 0.1f, "1", 0},
        {"integer above one -> max", hSteps, 2, 10, 1, "10", 0},
        {"integer negative -> min", hSteps, -1, 0, 0, "0", 0},
        {"empty range reads back unscaled", hFixed, 0.5f, 2, 2, "2.00", 0},
        {"wide range", hWide, 0.75f, 5e37f, 0.75f, nullptr, 0},
    };
    // Both the normalised cases and the shared mode-free cases run in this mode.
    for (const WriteCase& c : cases)
        checkWrite(c);
    for (const WriteCase& c : kModeFreeWrites)
        checkWrite(c);
}

TEST_F(ParamModel, RangedHostWritesAreClampedToTheRangeAndReadBackInUnits)
{
    // From here on, written floats are values in the parameter's own units, clamped to its range.
    ffgl::noteHostUsesRanges();
    // Integers round half up, as −2.5 → −2 shows. A float cannot hold 123456789, which it stores
    // as 123456792. The values ±1e10 clamp to the ±3e9 range and display in full.
    const WriteCase cases[] = {
        {"float inside", hGain, 2.5f, 2.5f, 2.5f, "2.50", 0},
        {"float 0.5 is a value, not a fraction", hGain, 0.5f, 0.5f, 0.5f, "0.50", 0},
        {"float above -> max", hGain, 40, 3, 3, "3.00", 0},
        {"float below -> min", hGain, -7, -1, -1, "-1.00", 0},
        {"integer 2.4 -> 2", hSteps, 2.4f, 2, 2, "2", 0},
        {"integer 2.5 -> 3", hSteps, 2.5f, 3, 3, "3", 0},
        {"integer 7.49 -> 7", hSteps, 7.49f, 7, 7, "7", 0},
        {"integer 9.5 -> 10", hSteps, 9.5f, 10, 10, "10", 0},
        {"integer -1 -> min", hSteps, -1, 0, 0, "0", 0},
        {"integer 11 -> max", hSteps, 11, 10, 10, "10", 0},
        {"integer -2.5 rounds half up", hBig, -2.5f, -2, -2, "-2", 0},
        {"integer -2.6", hBig, -2.6f, -3, -3, "-3", 0},
        {"integer beyond 2^24 stays whole", hBig, 123456789.0f, 123456792.0f, 123456792.0f, "123456792", 0},
        {"integer just below 2^23 rounds up", hBig, 8388607.5f, 8388608.0f, 8388608.0f, "8388608", 0},
        {"integer -8388607.5 rounds half up", hBig, -8388607.5f, -8388607.0f, -8388607.0f, "-8388607", 0},
        {"integer odd above 2^23 stays", hBig, 8388609.0f, 8388609.0f, 8388609.0f, "8388609", 0},
        {"integer -16777215 stays", hBig, -16777215.0f, -16777215.0f, -16777215.0f, "-16777215", 0},
        {"integer just below one half -> 0", hBig, 0.49999997f, 0.0f, 0.0f, "0", 0},
        {"integer just below minus one half -> -1", hBig, -0.50000006f, -1.0f, -1.0f, "-1", 0},
        {"integer beyond int32 clamps to max", hBig, 1e10f, 3e9f, 3e9f, "3000000000", 0},
        {"integer beyond int32 clamps to min", hBig, -1e10f, -3e9f, -3e9f, "-3000000000", 0},
        {"empty range", hFixed, 5, 2, 2, "2.00", 0},
        {"wide range", hWide, 1e30f, 1e30f, 1e30f, nullptr, 0},
    };
    for (const WriteCase& c : cases)
        checkWrite(c);
    for (const WriteCase& c : kModeFreeWrites)
        checkWrite(c);
}

TEST_F(ParamModel, LongDisplaysAreCutToTheBuffer)
{
    ffgl::noteHostUsesRanges();
    // Each of these prints with "%.2f" to more than 31 characters, or close to it, so the cut is
    // exercised.
    for (float written : {1e30f, -1e38f, 123456.789f}) {
        auto effect = fresh();
        ASSERT_EQ(effect->setFloatParameter(hWide, written), ffgl::kSuccess);
        char full[128];
        std::snprintf(full, sizeof full, "%.2f", static_cast<double>(written));
        // The display keeps the first 31 characters of the full formatted text.
        const std::string expected = std::string(full).substr(0, 31);
        EXPECT_EQ(std::string(effect->getParameterDisplay(hWide)), expected) << written;
    }
}

TEST_F(ParamModel, RejectedWritesChangeNothing)
{
    struct Rejected {
        const char* label;
        FFUInt32 host;
        float written;
    };
    // Covers non-finite values on every numeric kind, numbers written to text and file rows, and
    // indices past the end.
    const Rejected cases[] = {
        {"NaN on a float", hGain, kNaN},         {"+inf on a float", hGain, kInf},
        {"-inf on an integer", hSteps, -kInf},  {"NaN on a boolean", hEnabled, kNaN},
        {"inf on an option", hMode, kInf},      {"NaN on an event", hFire, kNaN},
        {"inf on an event", hFire, kInf},       {"NaN on a colour", hShadeSat, kNaN},
        {"number on a text row", hLabel, 0.5f}, {"number on a null text row", hNote, 1.0f},
        {"number on a file row", hImage, 0.5f}, {"number on a file row without extension", hAnyFile, 0.0f},
        {"index past the end", hCount, 0.5f},   {"index far past the end", 0xFFFFFFFFu, 0.5f},
    };
    for (const Rejected& c : cases) {
        auto effect = fresh();
        const ParamState before = captureState(*effect);
        EXPECT_EQ(effect->setFloatParameter(c.host, c.written), ffgl::kFail) << c.label;
        // A failed write must leave every value, colour, text and edge count as it was.
        EXPECT_TRUE(captureState(*effect) == before) << c.label;
    }
}

TEST_F(ParamModel, SpectrumParameterAcceptsAndIgnoresNumericWrites)
{
    // Even NaN and infinity are accepted by the spectrum, unlike every other numeric kind.
    for (float written : {0.5f, 1.0f, -3.0f, 1e30f, kNaN, kInf}) {
        auto effect = fresh();
        const ParamState before = captureState(*effect);
        EXPECT_EQ(effect->setFloatParameter(hAudio, written), ffgl::kSuccess) << written;
        EXPECT_TRUE(captureState(*effect) == before) << written;
        EXPECT_EQ(effect->getFloatParameter(hAudio), 0.0f);
    }
}

TEST_F(ParamModel, IndicesWithoutARowAnswerEmptyOnEveryOperation)
{
    auto effect = fresh();
    // Sets a non-default text first, so the final check also shows that no index below touched a
    // real row's text.
    ASSERT_EQ(effect->setTextParameter(hLabel, "kept"), ffgl::kSuccess);
    const ParamState before = captureState(*effect);
    for (FFUInt32 host : {static_cast<FFUInt32>(hAudio), static_cast<FFUInt32>(hCount),
                          static_cast<FFUInt32>(hCount + 1), 1000u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
        SCOPED_TRACE("host index " + std::to_string(host));
        // hAudio is left out here because the spectrum accepts float writes.
        if (host != hAudio) {
            EXPECT_EQ(effect->setFloatParameter(host, 0.5f), ffgl::kFail);
        }
        EXPECT_EQ(effect->setTextParameter(host, "text"), ffgl::kFail);
        EXPECT_EQ(effect->setTextParameter(host, nullptr), ffgl::kFail);
        // Reads on these indices answer 0 or an empty string, never null.
        EXPECT_EQ(effect->getFloatParameter(host), 0.0f);
        ASSERT_NE(effect->getTextParameter(host), nullptr);
        EXPECT_STREQ(effect->getTextParameter(host), "");
        ASSERT_NE(effect->getParameterDisplay(host), nullptr);
        EXPECT_STREQ(effect->getParameterDisplay(host), "");
    }
    EXPECT_TRUE(captureState(*effect) == before);
}

TEST_F(ParamModel, EventsCountRisingEdgesAndFireOncePerConsumption)
{
    struct Step {
        float written;
        int edgesAfter;
    };
    struct Sequence {
        const char* label;
        std::vector<Step> steps;
    };
    // An edge is counted when the stored level goes from at most 0.5 to above it. Only the stored
    // level counts, so a write that repeats a high level adds nothing.
    const Sequence sequences[] = {
        {"1, 0, 1, 0", {{1, 1}, {0, 1}, {1, 2}, {0, 2}}},
        {"1, 1 is one edge", {{1, 1}, {1, 1}}},
        {"0.7 after 0.6 adds none", {{0.6f, 1}, {0.7f, 1}}},
        {"0.5 is not above the threshold", {{0.5f, 0}, {0.51f, 1}}},
        {"negative, large, low, high", {{-1, 0}, {2, 1}, {0.4f, 1}, {0.6f, 2}}},
        {"a rejected NaN keeps the stored level", {{1, 1}, {kNaN, 1}, {1, 1}}},
        {"nothing above the threshold", {{0, 0}, {0.25f, 0}, {-5, 0}}},
    };
    for (const Sequence& s : sequences) {
        SCOPED_TRACE(s.label);
        auto effect = fresh();
        for (const Step& step : s.steps) {
            effect->setFloatParameter(hFire, step.written);
            EXPECT_EQ(effect->risingEdges(kFire), step.edgesAfter) << "after writing " << step.written;
        }
        // An event fires if any edge arrived since the last consumption, however many arrived.
        const bool fired = s.steps.back().edgesAfter > 0;
        EXPECT_EQ(effect->eventFired(kFire), fired);
        EXPECT_FALSE(effect->eventFired(kFire)) << "a firing is consumed once";

        // Edges that arrive after a consumption fire again.
        effect->setFloatParameter(hFire, 0.0f);
        // After a 0 is written, the 1 that follows is a fresh rising edge.
        effect->setFloatParameter(hFire, 1.0f);
        EXPECT_TRUE(effect->eventFired(kFire));
        EXPECT_FALSE(effect->eventFired(kFire));
    }
    // Rows that are not events never fire, whatever the host writes.
    auto effect = fresh();
    // Writes to non-event rows can never make those rows fire.
    effect->setFloatParameter(hGain, 1.0f);
    effect->setFloatParameter(hEnabled, 1.0f);
    EXPECT_FALSE(effect->eventFired(kGain));
    EXPECT_FALSE(effect->eventFired(kEnabled));
}

TEST_F(ParamModel, TextsAreCopiedCutAt4096BytesAndStoredForAnyRow)
{
    struct TextCase {
        const char* label;
        FFUInt32 host;
        int row;
        std::string input;
        bool null;
        size_t keptBytes;
    };
    // A repeating alphabet makes every prefix length distinct, so a cut at the wrong byte shows
    // up.
    const std::string bytes5000 = [] {
        std::string s(5000, '\0');
        for (size_t i = 0; i < s.size(); ++i)
            s[i] = static_cast<char>('a' + i % 26);
        return s;
    }();
    // A null text is stored as empty. Bytes, including invalid UTF-8, a 0xFF byte and '|', are
    // kept as given, and anything past 4096 bytes is dropped.
    const TextCase cases[] = {
        {"empty", hLabel, kLabel, "", false, 0},
        {"null", hLabel, kLabel, "", true, 0},
        {"one byte", hNote, kNote, "z", false, 1},
        {"4095 bytes", hLabel, kLabel, bytes5000.substr(0, 4095), false, 4095},
        {"4096 bytes", hLabel, kLabel, bytes5000.substr(0, 4096), false, 4096},
        {"4097 bytes", hLabel, kLabel, bytes5000.substr(0, 4097), false, 4096},
        {"5000 bytes", hNote, kNote, bytes5000, false, 4096},
        {"bytes passed through", hLabel, kLabel, "\xC3\xA9t\xC3\xA9 \xFF\x01|", false, 9},
        {"file path", hImage, kImage, "C:\\clips\\a.png", false, 14},
        {"file without extension list", hAnyFile, kAnyFile, "/tmp/x", false, 6},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.label);
        auto effect = fresh();
        ASSERT_EQ(effect->setTextParameter(c.host, c.null ? nullptr : c.input.c_str()), ffgl::kSuccess);
        const std::string expected = c.input.substr(0, c.keptBytes);
        const char* hostView = effect->getTextParameter(c.host);
        ASSERT_NE(hostView, nullptr);
        EXPECT_EQ(std::string(hostView), expected);
        EXPECT_EQ(effect->paramText(c.row), expected);
        // A text or file row displays its stored text.
        EXPECT_EQ(std::string(effect->getParameterDisplay(c.host)), expected);
    }

    // A text written to a numeric row is kept as text and leaves the number alone.
    auto effect = fresh();
    // Any row can hold a text; on a numeric row it sits beside the number without changing it.
    ASSERT_EQ(effect->setTextParameter(hGain, "note"), ffgl::kSuccess);
    EXPECT_EQ(effect->paramText(kGain), "note");
    EXPECT_EQ(effect->values[kGain].load(), 0.25f);
    EXPECT_STREQ(effect->getParameterDisplay(hGain), "0.25");
    // ... and a text written to a colour's later component lands on the colour's row.
    ASSERT_EQ(effect->setTextParameter(hShadeAlpha, "shade"), ffgl::kSuccess);
    // All four components of a colour share the row's single text slot.
    EXPECT_EQ(effect->paramText(kShade), "shade");
}

TEST_F(ParamModel, SetParamValueStoresExactlyAndRaisesValueChangedOnTheRowsFirstIndex)
{
    struct EffectWrite {
        int row;
        float value;
        FFUInt32 host;
    };
    // Effect-side writes bypass all host conversion, so range, rounding and option limits do not
    // apply.
    const EffectWrite writes[] = {
        {kGain, 42.0f, hGain},          // outside the range: no clamping on the effect side
        {kSteps, 2.7f, hSteps},         // not rounded
        {kMode, -5.0f, hMode},          // not limited to an index
        {kPick, 1e-45f, hPick},         // a denormal stays a denormal
        {kFire, 0.75f, hFire},
        {kShade, 0.125f, hShade},       // a colour row's value, on its first host index
        {kFixed, 123.0f, hFixed},
    };
    auto effect = fresh();
    for (const EffectWrite& w : writes)
        effect->setParamValue(w.row, w.value);
    for (const EffectWrite& w : writes)
        EXPECT_EQ(bitsOf(effect->values[static_cast<size_t>(w.row)]), bitsOf(w.value)) << "row " << w.row;
    // Writing 0.75 to the event row from the effect side adds no rising edge.
    EXPECT_EQ(effect->risingEdges(kFire), 0) << "an effect-side write is not a host trigger";

    const auto events = collectEvents(*effect);
    ASSERT_EQ(events.size(), std::size(writes));
    // Events come back in host-index order, which matches the order of this table's rows.
    for (size_t i = 0; i < events.size(); ++i) {  // reported in host-index order
        EXPECT_EQ(events[i].first, writes[i].host);
        EXPECT_EQ(events[i].second, ffgl::kEventValue);
    }
    // Collecting clears the flags, so a second collection returns nothing.
    EXPECT_TRUE(collectEvents(*effect).empty()) << "collected flags are cleared";

    // Two raises on one index before a collection are one pending entry; a short copy leaves the rest.
    effect->setParamValue(kGain, 1.0f);
    // The second write to Gain adds no second event, since Gain is already pending.
    effect->setParamValue(kGain, 2.0f);
    effect->setParamValue(kSteps, 4.0f);
    effect->setParamValue(kBig, 5.0f);
    GetParamEventsStruct count{0, nullptr};
    // A query with a null buffer reports the number pending without clearing any of them.
    effect->collectParamEvents(count);
    EXPECT_EQ(count.numEvents, 3u);
    ParamEventStruct two[2] = {};
    GetParamEventsStruct partial{2, two};
    // A short buffer takes the lowest host indices first, and Big stays pending for the next
    // collection.
    effect->collectParamEvents(partial);
    ASSERT_EQ(partial.numEvents, 2u);
    EXPECT_EQ(two[0].ParameterNumber, static_cast<FFUInt32>(hGain));
    EXPECT_EQ(two[1].ParameterNumber, static_cast<FFUInt32>(hSteps));
    const auto rest = collectEvents(*effect);
    ASSERT_EQ(rest.size(), 1u);
    EXPECT_EQ(rest[0].first, static_cast<FFUInt32>(hBig));
}

TEST_F(ParamModel, SetParamColorConvertsThePackedColourAndKeepsAlpha)
{
    struct ColourCase {
        uint32_t rgb;
        double hue, saturation, brightness;
    };
    // Worked by hand from the hue-saturation-value definition.
    const ColourCase cases[] = {
        {0xFF0000, 0.0, 1.0, 1.0},
        {0x00FF00, 1.0 / 3.0, 1.0, 1.0},
        {0x0000FF, 2.0 / 3.0, 1.0, 1.0},
        {0x336699, 7.0 / 12.0, 2.0 / 3.0, 0.6},
        {0xFF0080, 1.0 - (128.0 / 255.0) / 6.0, 1.0, 1.0},  // red largest, blue above green: wraps below 1
        {0x808000, 1.0 / 6.0, 1.0, 128.0 / 255.0},          // red and green tie: red's formula
        {0xFFFFFF, 0.0, 0.0, 1.0},
        {0x000000, 0.0, 0.0, 0.0},
        {0xFF123456, 7.0 / 12.0, 1.0 - 18.0 / 86.0, 86.0 / 255.0},  // the top byte is ignored
    };
    for (const ColourCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.rgb);
        auto effect = fresh();
        // Alpha is set through the host, and its event is then collected away, so only
        // setParamColor's events remain and the kept alpha is known.
        ASSERT_EQ(effect->setFloatParameter(hShadeAlpha, 0.25f), ffgl::kSuccess);
        collectEvents(*effect);
        effect->setParamColor(kShade, c.rgb);
        EXPECT_NEAR(effect->colors[kShade * 4 + 0], c.hue, 1e-6);
        EXPECT_NEAR(effect->colors[kShade * 4 + 1], c.saturation, 1e-6);
        EXPECT_NEAR(effect->colors[kShade * 4 + 2], c.brightness, 1e-6);
        EXPECT_EQ(effect->colors[kShade * 4 + 3].load(), 0.25f);
        // Hue stays in [0, 1), so 0xFF0080's negative raw hue must come back as about 0.916.
        EXPECT_GE(effect->colors[kShade * 4 + 0].load(), 0.0f);
        EXPECT_LT(effect->colors[kShade * 4 + 0].load(), 1.0f);
        const auto events = collectEvents(*effect);
        // Hue, saturation and brightness each raise a value event; alpha raises none, since it is
        // not written.
        const std::vector<std::pair<FFUInt32, uint64_t>> expected = {
            {hShade, ffgl::kEventValue}, {hShadeSat, ffgl::kEventValue}, {hShadeBright, ffgl::kEventValue}};
        EXPECT_EQ(events, expected);
    }
}

} // namespace
} // namespace unit
