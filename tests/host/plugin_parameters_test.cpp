// Parameter metadata as a host reads it before building its controls: the typed wrappers and readParameters.
#include "fake_plugin_fixture.h"

#include "ffglhost/parameter_records.h"

#include <string>
#include <vector>

namespace {

using ffglhost::ParameterRecord;
using ffglhost::RangeQuery;

// One row of expected answers per parameter; the optional fields follow ParameterRecord, so a
// parameter with no float or text default compares equal to nullopt.
struct ExpectedParameter {
    const char* name;
    FFUInt32 type;
    FFUInt32 usage;
    std::optional<float> defaultFloat;
    std::optional<std::string> defaultText;
    RangeStruct range;
    const char* group;
    FFUInt32 elementCount;
    FFUInt32 visibility;
};

// Indexed by parameter index, so the rows must follow the order of the fake's index constants
// (kGain first, kClip last). The text and file rows carry a text default instead of a float one,
// and Clip is the only row with visibility 0.
const ExpectedParameter kExpected[fake::kParameterCount] = {
    {"Gain", ffgl::kTypeStandard, ffgl::kUsageStandard, 1.5f, std::nullopt, {0.0f, 4.0f}, "Levels", 1, 1},
    {"Mode", ffgl::kTypeOption, ffgl::kUsageStandard, 10.0f, std::nullopt, {0.0f, 1.0f}, "", 3, 1},
    {"Spectrum", ffgl::kTypeBuffer, ffgl::kUsageFFT, 0.0f, std::nullopt, {0.0f, 1.0f}, "", fake::kSpectrumBins, 1},
    {"Caption", ffgl::kTypeText, ffgl::kUsageStandard, std::nullopt, "hello", {0.0f, 1.0f}, "Words", 1, 1},
    {"Clip", ffgl::kTypeFile, ffgl::kUsageStandard, std::nullopt, "", {0.0f, 1.0f}, "", 1, 0},
};

// Compares every field of every record against kExpected; SCOPED_TRACE puts the parameter's name
// on any failure raised inside the loop.
TEST_F(FakePluginTest, ReadParametersGathersEveryAnswer) {
    const std::vector<ParameterRecord> records = ffglhost::readParameters(*plugin);
    ASSERT_EQ(records.size(), size_t{fake::kParameterCount});
    for (FFUInt32 index = 0; index < fake::kParameterCount; ++index) {
        const ParameterRecord& record = records[index];
        const ExpectedParameter& expected = kExpected[index];
        SCOPED_TRACE(expected.name);
        EXPECT_EQ(record.index, index);
        EXPECT_EQ(record.name, expected.name);
        EXPECT_EQ(record.type, std::optional<FFUInt32>(expected.type));
        EXPECT_EQ(record.usage, std::optional<FFUInt32>(expected.usage));
        EXPECT_EQ(record.defaultFloat, expected.defaultFloat);
        EXPECT_EQ(record.defaultText, expected.defaultText);
        // An assertion rather than an expectation, because the lines below dereference range and
        // would be undefined on an empty optional.
        ASSERT_TRUE(record.range);
        EXPECT_EQ(record.range->min, expected.range.min);
        EXPECT_EQ(record.range->max, expected.range.max);
        EXPECT_EQ(record.group, std::optional<std::string>(expected.group));
        EXPECT_EQ(record.elementCount, std::optional<FFUInt32>(expected.elementCount));
        EXPECT_EQ(record.visibility, std::optional<FFUInt32>(expected.visibility));
    }
}

// Mode's element values are compared to fake::kModeValues rather than to literals, so only the
// names and the count of three are fixed here.
TEST_F(FakePluginTest, OptionElementsKeepTheirNamesAndValues) {
    const std::vector<ParameterRecord> records = ffglhost::readParameters(*plugin);
    ASSERT_EQ(records.size(), size_t{fake::kParameterCount});
    const std::vector<ffglhost::ParameterElement>& elements = records[fake::kMode].elements;
    const char* const names[] = {"Soft", "Hard", "Off"};
    ASSERT_EQ(elements.size(), 3u);
    for (size_t element = 0; element < elements.size(); ++element) {
        EXPECT_EQ(elements[element].name, names[element]);
        EXPECT_EQ(elements[element].value, std::optional<float>(fake::kModeValues[element]));
    }
    // The spectrum's elementCount is kSpectrumBins, yet readParameters gives it an empty elements
    // list.
    EXPECT_TRUE(records[fake::kSpectrum].elements.empty()) << "buffer bins are counted, not listed";
}

TEST_F(FakePluginTest, FileParametersListTheirExtensions) {
    const std::vector<ParameterRecord> records = ffglhost::readParameters(*plugin);
    ASSERT_EQ(records.size(), size_t{fake::kParameterCount});
    // Both extensions come back in the order the plug-in lists them; a parameter that is not a
    // file has none.
    EXPECT_EQ(records[fake::kClip].fileExtensions, (std::vector<std::string>{"png", "jpg"}));
    EXPECT_TRUE(records[fake::kGain].fileExtensions.empty());
}

// With RangeQuery::Skip no record gets a range, including every one that gets a range under the
// default query.
TEST_F(FakePluginTest, RangesAreOnlyAskedForWhenWanted) {
    for (const ParameterRecord& record : ffglhost::readParameters(*plugin, RangeQuery::Skip))
        EXPECT_FALSE(record.range) << record.name;
}

// The plug-in copies as many characters of "Levels" as fit and writes no terminator, so a buffer
// of n gives the first n characters: 1 gives "L", 3 gives "Lev", and 6 or more give the whole
// word.
TEST_F(FakePluginTest, GroupNamesAreCutToTheBufferWithoutATerminator) {
    struct Case {
        FFUInt32 bufferSize;
        const char* expected;
    };
    const Case cases[] = {{1, "L"}, {3, "Lev"}, {6, "Levels"}, {7, "Levels"}, {ffglhost::kNameBufferSize, "Levels"}};
    for (const Case& c : cases)
        EXPECT_EQ(plugin->parameterGroup(fake::kGain, c.bufferSize), std::optional<std::string>(c.expected))
            << "buffer of " << c.bufferSize;
    // A zero-size buffer yields nullopt, not an empty string.
    EXPECT_EQ(plugin->parameterGroup(fake::kGain, 0), std::nullopt) << "an empty buffer is refused";
}

// kParameterCount is one past the last index. Every typed getter answers nullopt for it, except
// parameterGroup, for which the plug-in reports success without writing.
TEST_F(FakePluginTest, UnknownParametersDecodeToNothing) {
    const FFUInt32 unknown = fake::kParameterCount;
    EXPECT_EQ(plugin->parameterName(unknown), std::nullopt);
    EXPECT_EQ(plugin->parameterType(unknown), std::nullopt);
    EXPECT_EQ(plugin->parameterDefaultFloat(unknown), std::nullopt);
    EXPECT_EQ(plugin->parameterDefaultText(unknown), std::nullopt);
    EXPECT_EQ(plugin->parameterUsage(unknown), std::nullopt);
    EXPECT_EQ(plugin->numParameterElements(unknown), std::nullopt);
    EXPECT_EQ(plugin->parameterElementName(unknown, 0), std::nullopt);
    EXPECT_EQ(plugin->parameterElementValue(unknown, 0), std::nullopt);
    EXPECT_EQ(plugin->parameterVisibility(unknown), std::nullopt);
    EXPECT_EQ(plugin->fileExtension(unknown, 0), std::nullopt);
    EXPECT_EQ(plugin->parameterGroup(unknown), std::optional<std::string>("")) << "nothing written, still success";
}

// Mode has one separator, before its element 2; for a parameter with none, separatorElementIndex
// hands back ffgl::kFail itself rather than nullopt.
TEST_F(FakePluginTest, ElementSeparators) {
    EXPECT_EQ(plugin->numElementSeparators(fake::kMode), 1u);
    EXPECT_EQ(plugin->separatorElementIndex(fake::kMode, 0), 2u);
    EXPECT_EQ(plugin->numElementSeparators(fake::kGain), 0u);
    EXPECT_EQ(plugin->separatorElementIndex(fake::kGain, 0), ffgl::kFail);
}

}  // namespace
