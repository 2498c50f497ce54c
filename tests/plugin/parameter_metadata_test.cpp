// Morvanith's parameters as the host reads them from the prototype: one row per host index, the
// host-buffer copies of group names, option elements, the audio spectrum, and undeclared indices.
#include "morvanith_file_test.h"

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace plugintest {
namespace {

using ffglhost::mixedFromPointer;

constexpr FFUInt32 kStandard = ffgl::kTypeStandard;
constexpr FFUInt32 kOption = ffgl::kTypeOption;

// One expected answer per host index; a row's position in the table is the host index it is
// checked against, so reordering rows changes what every later index is compared with.
struct ParameterRow {
    const char* name;
    FFUInt32 type;
    const char* group;
    float defaultValue;
    float minimum;  // a parameter without a range answers 0..1
    float maximum;
};

// Host indices 0 to 24 in order. Defaults are in each parameter's own units, not normalised: Flow
// Scale's default is 2.2 within 0.2..12. Option, event and buffer rows keep the 0..1 range.
const ParameterRow kMorvanithParameters[] = {
    {"Style", kOption, "Style", 1.0f, 0.0f, 1.0f},
    {"Flow", kStandard, "Flow", 0.45f, 0.0f, 1.0f},
    {"Flow Scale", kStandard, "Flow", 2.2f, 0.2f, 12.0f},
    {"Flow Evolve", kStandard, "Flow", 0.25f, 0.0f, 2.0f},
    {"Edge Follow", kStandard, "Flow", 0.35f, 0.0f, 1.0f},
    {"Drift X", kStandard, "Flow", 0.0f, -1.0f, 1.0f},
    {"Drift Y", kStandard, "Flow", 0.0f, -1.0f, 1.0f},
    {"Zoom", kStandard, "Flow", 0.0f, -1.0f, 1.0f},
    {"Rotate", kStandard, "Flow", 0.0f, -1.0f, 1.0f},
    {"Refresh", kStandard, "Paint", 0.12f, 0.0f, 1.0f},
    {"Detail Keep", kStandard, "Paint", 0.35f, 0.0f, 1.0f},
    {"Smear", kStandard, "Paint", 0.5f, 0.0f, 1.0f},
    {"Fade", kStandard, "Paint", 0.0f, 0.0f, 1.0f},
    {"Bristle", kStandard, "Paint", 0.3f, 0.0f, 1.0f},
    {"Impasto", kStandard, "Look", 0.35f, 0.0f, 1.0f},
    {"Saturation", kStandard, "Look", 1.15f, 0.0f, 2.0f},
    {"Contrast", kStandard, "Look", 1.05f, 0.5f, 2.0f},
    {"Dry Wet", kStandard, "Look", 1.0f, 0.0f, 1.0f},
    {"Beat Reveal", kOption, "Pulse", 0.0f, 0.0f, 1.0f},
    {"Reveal Amount", kStandard, "Pulse", 0.6f, 0.0f, 1.0f},
    {"Audio Flow", kStandard, "Pulse", 0.0f, 0.0f, 2.0f},
    {"Quality", kOption, "Output", 1.0f, 0.0f, 1.0f},
    {"Reset", ffgl::kTypeEvent, "Output", 0.0f, 0.0f, 1.0f},
    {"FX Opacity", kStandard, "Output", 1.0f, 0.0f, 1.0f},
    {"Audio FFT", ffgl::kTypeBuffer, "", 0.0f, 0.0f, 1.0f},
};
// The last row, index 24, is the only one with FFT usage; its default is never compared.
constexpr FFUInt32 kAudioFft = 24;
// Element count the buffer reports: elements 0 to 2047 exist and 2048 is the first one past the
// end.
constexpr FFUInt32 kSpectrumSize = 2048;

TEST_F(MorvanithFileTest, EveryHostParameterAsDeclared)
{
    // A fatal assertion, so the loop never runs against a table whose length differs from what the
    // plug-in declares.
    ASSERT_EQ(plugin->numParameters(), FFUInt32(std::size(kMorvanithParameters)));
    for (FFUInt32 index = 0; index < std::size(kMorvanithParameters); ++index) {
        const ParameterRow& row = kMorvanithParameters[index];
        SCOPED_TRACE(std::string("host index ") + std::to_string(index) + " \"" + row.name + "\"");
        EXPECT_EQ(plugin->parameterName(index), row.name);
        EXPECT_EQ(plugin->parameterType(index), row.type);
        // Only index 24 is expected to carry FFT usage; every other row expects standard usage.
        EXPECT_EQ(plugin->parameterUsage(index), index == kAudioFft ? ffgl::kUsageFFT : ffgl::kUsageStandard);
        EXPECT_EQ(plugin->parameterGroup(index), row.group);
        if (index != kAudioFft) {
            EXPECT_EQ(plugin->parameterDefaultFloat(index), row.defaultValue);
        }
        const std::optional<RangeStruct> range = plugin->parameterRange(index);
        // Fatal because range is dereferenced on the next two lines; every declared index, the
        // buffer included, must answer a range.
        ASSERT_TRUE(range);
        EXPECT_EQ(range->min, row.minimum);
        EXPECT_EQ(range->max, row.maximum);
        // Every parameter is visible and has neither separators nor file extensions, so asking for
        // element 0 of either still answers fail or nothing.
        EXPECT_EQ(plugin->parameterVisibility(index), 1u);
        EXPECT_EQ(plugin->numElementSeparators(index), 0u);
        EXPECT_EQ(plugin->separatorElementIndex(index, 0), ffgl::kFail);
        EXPECT_EQ(plugin->numFileExtensions(index), 0u);
        EXPECT_EQ(plugin->fileExtension(index, 0), std::nullopt);
    }
}

TEST_F(MorvanithFileTest, FlowScaleDefaultIsTheBitsOfItsUnits)
{
    // Asked first, before any range query, and again after: the default is never normalised.
    const FFMixed before = plugin->call(ffgl::kGetParameterDefault, ffglhost::mixedFromUInt(2));
    // Compares the raw bits of the UInt field, so a normalised answer such as (2.2 - 0.2) / (12 -
    // 0.2), about 0.169, would fail even though it is a valid float.
    EXPECT_EQ(before.UIntValue, ffglhost::floatToBits(2.2f));
    // The range query between the two default calls must not change what the second default call
    // answers.
    ASSERT_TRUE(plugin->parameterRange(2));
    const FFMixed after = plugin->call(ffgl::kGetParameterDefault, ffglhost::mixedFromUInt(2));
    EXPECT_EQ(after.UIntValue, ffglhost::floatToBits(2.2f));
}

TEST_F(MorvanithFileTest, UndeclaredIndicesAnswerNothing)
{
    // The first two indices past the last declared one, a distant one, and the largest FFUInt32.
    for (FFUInt32 index : {FFUInt32(25), FFUInt32(26), FFUInt32(1000), FFUInt32(0xFFFFFFFF)}) {
        SCOPED_TRACE("host index " + std::to_string(index));
        // A raw call because the name comes back as a pointer, and an undeclared index must give
        // null.
        const FFMixed name = plugin->call(ffgl::kGetParameterName, ffglhost::mixedFromUInt(index));
        EXPECT_EQ(name.PointerValue, nullptr);
        EXPECT_EQ(plugin->parameterDefaultFloat(index), std::nullopt);
        EXPECT_EQ(plugin->parameterType(index), std::nullopt);
        EXPECT_EQ(plugin->parameterUsage(index), std::nullopt);
        EXPECT_EQ(plugin->numParameterElements(index), std::nullopt);
        EXPECT_EQ(plugin->parameterVisibility(index), std::nullopt);
        EXPECT_EQ(plugin->parameterElementName(index, 0), std::nullopt);
        EXPECT_EQ(plugin->parameterElementValue(index, 0), std::nullopt);
        // Extension and separator counts answer 0 rather than nothing for undeclared indices.
        EXPECT_EQ(plugin->numFileExtensions(index), 0u);
        EXPECT_EQ(plugin->numElementSeparators(index), 0u);

        // The range starts at -5..5, so a call that succeeded without writing would still show
        // those values; the plug-in must overwrite them with 0..1 and report success.
        GetRangeStruct query{index, {-5.0f, 5.0f}};
        EXPECT_EQ(plugin->call(ffgl::kGetRange, mixedFromPointer(&query)).UIntValue, ffgl::kSuccess);
        EXPECT_EQ(query.range.min, 0.0f);
        EXPECT_EQ(query.range.max, 1.0f);
    }
}

// The host's buffer is followed by canary bytes: the plug-in may write at most maxToWrite bytes and no
// terminator.
struct GroupCopyCase {
    FFUInt32 index;
    // Passed as maxToWrite; the test buffer holds this many bytes plus four canary bytes.
    FFUInt32 bufferSize;
    // The expected UIntValue of the group call.
    FFUInt32 result;
    const char* written;  // the bytes at the start of the buffer afterwards
};

TEST_F(MorvanithFileTest, GroupNameIsCopiedIntoTheHostBufferWithoutTerminator)
{
    // For example, index 2 with a 3-byte buffer must leave "Flo" followed by four '#', and with a
    // 12-byte buffer "Flow" followed by twelve '#'. A zero-byte buffer fails and leaves all four
    // canaries intact.
    const GroupCopyCase cases[] = {
        {2, 3, ffgl::kSuccess, "Flo"},         // cut to the buffer
        {2, 4, ffgl::kSuccess, "Flow"},        // fills it exactly
        {2, 12, ffgl::kSuccess, "Flow"},       // the rest stays as the host left it
        {0, 12, ffgl::kSuccess, "Style"},
        {23, 12, ffgl::kSuccess, "Output"},
        {kAudioFft, 12, ffgl::kSuccess, ""},  // no group
        {25, 12, ffgl::kSuccess, ""},         // undeclared: copies nothing, still succeeds
        {2, 0, ffgl::kFail, ""},
    };
    constexpr char kCanary = '#';
    constexpr size_t kCanaryBytes = 4;
    for (const GroupCopyCase& c : cases) {
        SCOPED_TRACE("host index " + std::to_string(c.index) + ", " + std::to_string(c.bufferSize) + "-byte buffer");
        // Every byte starts as the canary, so any byte written past the name, a terminator
        // included, shows up as a change.
        std::vector<char> memory(c.bufferSize + kCanaryBytes, kCanary);
        GetStringStruct query{};
        query.parameterNumber = c.index;
        query.stringBuffer.address = memory.data();
        query.stringBuffer.maxToWrite = c.bufferSize;
        EXPECT_EQ(plugin->call(ffgl::kGetParameterGroup, mixedFromPointer(&query)).UIntValue, c.result);
        // The expected copy length splits the buffer: the bytes before it must equal the name, and
        // every byte after it must still be '#'.
        const size_t written = std::strlen(c.written);
        EXPECT_EQ(std::string(memory.data(), written), c.written);
        EXPECT_EQ(std::string(memory.begin() + ptrdiff_t(written), memory.end()),
                  std::string(memory.size() - written, kCanary))
            << "bytes after the copied name were changed";
    }
}

// Element names in order; each element's value is expected to be its position as a float.
struct OptionList {
    FFUInt32 index;
    std::vector<std::string> elements;
};

// Indices 0, 18 and 21 are the three option rows in the parameter table.
const OptionList kOptionLists[] = {
    {0, {"Custom", "Oil Smear", "Liquid", "Smoke", "Wind", "Swirl", "Melt", "Zoom Trails", "Dream", "Storm",
         "Brush Strokes"}},
    {18, {"Off", "8 Beats", "4 Beats", "2 Beats", "1 Beat"}},
    {21, {"Draft 640", "Normal 960", "High 1280", "Full 1920"}},
};

TEST_F(MorvanithFileTest, OptionElementsAreNamedAndValuedByPosition)
{
    for (const OptionList& list : kOptionLists) {
        SCOPED_TRACE(*plugin->parameterName(list.index));
        const auto count = FFUInt32(list.elements.size());
        EXPECT_EQ(plugin->numParameterElements(list.index), count);
        for (FFUInt32 element = 0; element < count; ++element) {
            EXPECT_EQ(plugin->parameterElementName(list.index, element), list.elements[element]);
            // Values count up from 0: Beat Reveal's "4 Beats" is 2.0 and Quality's "Full 1920" is
            // 3.0.
            EXPECT_EQ(plugin->parameterElementValue(list.index, element), float(element));
        }
        // One past the last element, the name call must return a null pointer; the value query
        // answers nothing there and at 0xFFFFFFFF.
        GetParameterElementNameStruct pastName{list.index, count};
        EXPECT_EQ(plugin->call(ffgl::kGetParameterElementName, mixedFromPointer(&pastName)).PointerValue, nullptr);
        EXPECT_EQ(plugin->parameterElementValue(list.index, count), std::nullopt);
        EXPECT_EQ(plugin->parameterElementValue(list.index, 0xFFFFFFFF), std::nullopt);
    }
}

// On a fresh load, the first and last of the 2048 spectrum elements read 0, element 2048 has no
// value, and no name is given past the end.
TEST_F(MorvanithFileTest, AudioSpectrumIsAnFftBufferOf2048ZeroElements)
{
    EXPECT_EQ(plugin->parameterType(kAudioFft), FFUInt32(ffgl::kTypeBuffer));
    EXPECT_EQ(plugin->parameterUsage(kAudioFft), FFUInt32(ffgl::kUsageFFT));
    EXPECT_EQ(plugin->numParameterElements(kAudioFft), kSpectrumSize);
    EXPECT_EQ(plugin->parameterElementValue(kAudioFft, 0), 0.0f);
    EXPECT_EQ(plugin->parameterElementValue(kAudioFft, kSpectrumSize - 1), 0.0f);
    EXPECT_EQ(plugin->parameterElementValue(kAudioFft, kSpectrumSize), std::nullopt);
    GetParameterElementNameStruct pastName{kAudioFft, kSpectrumSize};
    EXPECT_EQ(plugin->call(ffgl::kGetParameterElementName, mixedFromPointer(&pastName)).PointerValue, nullptr);
}

} // namespace
} // namespace plugintest
