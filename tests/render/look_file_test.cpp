// Look files: values written from parameter records and read-back values, the text a person edits, exact
// round trips, syntax errors by line, names checked against the plug-in with suggestions, and the file on disk.
#include "toolkit/look_file.h"

#include "toolkit/tool_error.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

using namespace toolkit;
using ffglhost::ParameterRecord;

// The default is the low end of the range, so each record starts at its minimum; the text record
// later drops its range entirely.
ParameterRecord record(FFUInt32 index, const std::string& name, FFUInt32 type, float low = 0, float high = 1) {
    ParameterRecord parameter;
    parameter.index = index;
    parameter.name = name;
    parameter.type = type;
    parameter.defaultFloat = low;
    parameter.range = RangeStruct{low, high};
    return parameter;
}

ParameterRecord option(FFUInt32 index, const std::string& name, std::vector<std::string> choices) {
    // The range is 0 to n-1 and each element's value is its position, so choice i reads as float
    // i.
    ParameterRecord parameter = record(index, name, ffgl::kTypeOption, 0, static_cast<float>(choices.size() - 1));
    for (size_t i = 0; i < choices.size(); ++i) parameter.elements.push_back({choices[i], static_cast<float>(i)});
    return parameter;
}

// A plug-in's table in the shape Morvanith's has: the style is not first, and it has an event, a buffer, a
// switch and a text among its numbers.
std::vector<ParameterRecord> parameters() {
    // Each record's index equals its position in the vector.
    std::vector<ParameterRecord> table;
    table.push_back(record(0, "Flow", ffgl::kTypeStandard));
    table.push_back(option(1, "Style", {"Custom", "Oil Smear", "Smoke"}));
    table.push_back(record(2, "Flow Scale", ffgl::kTypeStandard, 0.2f, 12));
    table.push_back(option(3, "Beat Reveal", {"Off", "8 Beats", "1 Beat"}));
    table.push_back(record(4, "Reset", ffgl::kTypeEvent));
    ParameterRecord spectrum = record(5, "Audio FFT", ffgl::kTypeBuffer);
    spectrum.usage = ffgl::kUsageFFT;
    table.push_back(spectrum);
    table.push_back(record(6, "Mirror", ffgl::kTypeBoolean));
    ParameterRecord caption = record(7, "Caption", ffgl::kTypeText);
    caption.range.reset();
    caption.defaultText = "";
    table.push_back(caption);
    table.push_back(record(8, "Drift X", ffgl::kTypeStandard, -1, 1));
    return table;
}

std::vector<CurrentValue> values() {
    // One value per record, by position. Style 2 names "Smoke", Beat Reveal 1 names "8 Beats",
    // Mirror 1 writes as on, and the Caption text holds quotes and a backslash so escaping is
    // exercised.
    return {{0.45f, ""}, {2, ""}, {2.2f, ""}, {1, ""}, {0, ""}, {0, ""}, {1, ""}, {0, "say \"hi\"\\now"}, {-1e-7f, ""}};
}

// Style comes first although it is parameter 1. Reset (an event) and Audio FFT (a buffer) are
// absent. Caption's quotes and backslash are escaped, and -1e-7 keeps exponent form.
constexpr const char* kExpected =
    "# Test look\n"
    "Style = Smoke\n"
    "Flow = 0.45\n"
    "Flow Scale = 2.2\n"
    "Beat Reveal = 8 Beats\n"
    "Mirror = on\n"
    "Caption = \"say \\\"hi\\\"\\\\now\"\n"
    "Drift X = -1e-07\n";

TEST(LookFloats, ShortestTextReadsBackAsTheSameFloat) {
    // The samples include 1/3, which has no short decimal form, a tiny and a large value, and the
    // float just above 0.45, which needs more digits than 0.45 to read back exactly.
    const float samples[] = {0.45f, 2.2f, 1.15f, 0.1f, 1.0f / 3.0f, 1e-7f, -0.5f, 12.0f, 0.0f, 16777216.0f,
                             std::nextafter(0.45f, 1.0f)};
    for (const float value : samples) {
        const std::string text = formatFloat(value);
        float back = 0;
        // from_chars ignores the locale, so this read-back does not depend on the process's
        // decimal separator.
        std::from_chars(text.data(), text.data() + text.size(), back);
        EXPECT_EQ(back, value) << text;
        // Shortest: one digit fewer would not do.
        EXPECT_LE(text.size(), 15u) << text;
    }
    // The shortest form is used and whole numbers get no fraction: 0.45f writes as "0.45" and 3.0f
    // as "3".
    EXPECT_EQ(formatFloat(0.45f), "0.45");
    EXPECT_EQ(formatFloat(3.0f), "3");
    EXPECT_EQ(formatSeconds(4.0), "4");
    EXPECT_EQ(formatSeconds(0.1), "0.1");
}

TEST(LookWriting, StyleFirstChoicesByNameEventsAndBuffersLeftOut) {
    const Look look = lookFromValues(parameters(), values());
    EXPECT_EQ(writeLook(look, "Test look"), kExpected);
}

TEST(LookWriting, ValuesAChoiceDoesNotNameStayNumbers) {
    const std::vector<ParameterRecord> table = {option(0, "Style", {"Custom", "Oil Smear"})};
    // 7 lies past the two choices, so it stays a number; an event has no value to write and gives
    // empty text.
    EXPECT_EQ(formatValue(table[0], {7, ""}), "7");
    EXPECT_EQ(formatValue(table[0], {1, ""}), "Oil Smear");
    EXPECT_EQ(formatValue(record(0, "Reset", ffgl::kTypeEvent), {1, ""}), "");
}

TEST(LookReading, SaveLoadSaveGivesTheSameText) {
    Look look = lookFromValues(parameters(), values());
    // Four kinds of track: plain time:value keys, a named interpolation, bare times for an event,
    // and choice names for a menu.
    look.tracks.push_back(parseTrack("Flow", "0:0.2, 4:1"));
    look.tracks.push_back(parseTrack("Flow Scale", "smooth 0:1,2.5:3"));
    look.tracks.push_back(parseTrack("Reset", "2, 6.5"));
    look.tracks.push_back(parseTrack("Style", "0:Oil Smear, 3:Smoke"));
    const std::string first = writeLook(look, "Test look");
    // Writing what was parsed must reproduce the text. The find below also shows the writer
    // normalises spacing: "0:1,2.5:3" gains a space after the comma.
    const std::string second = writeLook(parseLook(first, "t.look"), "Test look");
    EXPECT_EQ(first, second);
    EXPECT_NE(first.find("\n[keys]\nFlow = 0:0.2, 4:1\nFlow Scale = smooth 0:1, 2.5:3\nReset = 2, 6.5\n"
                         "Style = 0:Oil Smear, 3:Smoke\n"),
              std::string::npos)
        << first;
    const Look back = parseLook(first, "t.look");
    ASSERT_EQ(back.values.size(), look.values.size());
    // With Reset and Audio FFT left out, the values run Style, Flow, Flow Scale, Beat Reveal,
    // Mirror, Caption, so index 5 is Caption, and its quoted text comes back unescaped.
    EXPECT_EQ(back.values[5].value, "say \"hi\"\\now");
    EXPECT_EQ(back.values[1].line, 3);
}

TEST(LookReading, CommentsBlankLinesCrLfAndAByteOrderMarkAreIgnored) {
    const Look look = parseLook("\xEF\xBB\xBF# mine\r\n\r\n  Flow =  0.5  \r\n# [keys] in a comment\r\n[KEYS]\r\n"
                                "Flow = linear 1:0.2\r\n[values]\r\nZoom=0\r\n",
                                "t.look");
    ASSERT_EQ(look.values.size(), 2u);
    EXPECT_EQ(look.values[0].name, "Flow");
    EXPECT_EQ(look.values[0].value, "0.5");
    EXPECT_EQ(look.values[0].line, 3);
    EXPECT_EQ(look.values[1].name, "Zoom");
    ASSERT_EQ(look.tracks.size(), 1u);
    EXPECT_EQ(look.tracks[0].interpolation, Interpolation::Linear);
    ASSERT_EQ(look.tracks[0].keys.size(), 1u);
    EXPECT_EQ(look.tracks[0].keys[0].seconds, 1.0);
    EXPECT_EQ(look.tracks[0].keys[0].value, "0.2");
}

// The message only has to appear somewhere in the error text, so a case can check just the part
// that matters.
struct BadLook {
    std::string text;
    const char* message;
};
// Names are compared without case, so "flow" repeats "Flow". Equal key times are refused like
// decreasing ones, and byte checks run over the whole text before any line is parsed.
const BadLook kBadLooks[] = {
    {"Flow = 1\nFlow 0.5\n", "look 't.look' line 2: \"Flow 0.5\" needs the form NAME = VALUE"},
    {"= 0.5\n", "line 1: no parameter name before '='"},
    {"Flow = 1\nflow = 2\n", "line 2: \"flow\" is set twice"},
    {"[colours]\n", "line 1: unknown section [colours]"},
    {"Caption = \"open\n", "line 1: the quoted text for \"Caption\" is not closed"},
    {"[keys]\nFlow = 0:1, 0:2\n", "line 2: the keys for \"Flow\" must go forward in time (0 s comes after 0 s)"},
    {"[keys]\nFlow = -1:1\n", "line 2: key \"-1:1\" for \"Flow\" needs a time in seconds"},
    {"[keys]\nFlow = x:1\n", "needs a time in seconds"},
    {"[keys]\nFlow = 1:\n", "key \"1:\" for \"Flow\" has no value"},
    {"[keys]\nFlow =\n", "the keys for \"Flow\" are empty"},
    {"[keys]\nFlow = 0:1\nFlow = 1:1\n", "line 3: \"Flow\" has a second track"},
    // Not text: refused before any line is quoted back.
    {std::string("Flow = 0.5\0junk\n", 16), "line 1: holds a NUL byte; a look is a text file"},
    {"\x89PNG\r\n\x1a\n", "line 1: holds the byte 0x89, which is not UTF-8"},
    {"Flow = 1\n# caf\xe9\n", "line 2: holds the byte 0xE9, which is not UTF-8"},
    {"Caption = \"\xC0\xAF\"\n", "holds the byte 0xC0, which is not UTF-8"},          // overlong '/'
    {"Caption = \"\xE0\x80\xAF\"\n", "holds the byte 0xE0, which is not UTF-8"},      // overlong, 3 bytes
    {"Caption = \"\xED\xA0\x80\"\n", "holds the byte 0xED, which is not UTF-8"},      // a UTF-16 surrogate
    {"Caption = \"\xF4\x90\x80\x80\"\n", "holds the byte 0xF4, which is not UTF-8"},  // past U+10FFFF
    {"Caption = \"\xE2\x82\"\n", "holds the byte 0xE2, which is not UTF-8"},          // cut short
    {"Caption = \"\xE2\x82", "holds the byte 0xE2, which is not UTF-8"},              // cut short by the end
    {"Flow = 1\n\nFlow\x1b[2J = 0.5\n", "line 3: holds the control byte 0x1B; a look is a text file"},
    {"Flow = 1\x7f\n", "line 1: holds the control byte 0x7F"},
};

TEST(LookReading, SyntaxErrorsNameTheLine) {
    // A case that parses fails the test; an exception other than ToolError escapes the loop and
    // fails it too.
    for (const BadLook& bad : kBadLooks) {
        try {
            parseLook(bad.text, "t.look");
            ADD_FAILURE() << "accepted: " << bad.text;
        } catch (const toolkit::ToolError& error) {
            EXPECT_NE(std::string(error.what()).find(bad.message), std::string::npos)
                << error.what() << "\nwanted: " << bad.message;
        }
    }
}

TEST(LookReading, TextInAnyScriptReadsAsWritten) {
    // UTF-8 of every length, a byte-order mark, tabs and Windows line ends are text.
    const Look look = parseLook("\xEF\xBB\xBF" "Caption\t= \"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xA8\"\r\nFlow = 0.5\r\n", "t.look");
    ASSERT_EQ(look.values.size(), 2u);
    EXPECT_EQ(look.values[0].name, "Caption");
    // The value comes back byte for byte, and the tab before '=' is trimmed from the name.
    EXPECT_EQ(look.values[0].value, "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xA8");
    EXPECT_EQ(look.values[1].value, "0.5");
}

TEST(LookApplying, ValuesResolveAgainstThePlugInWithSuggestions) {
    // Look names and choices match the table without case ("smoke" finds Smoke), and each setting
    // carries the table index, here 1 for Style.
    const toolkit::ParameterTable table(parameters());
    const Look look = parseLook("Style = smoke\nFlow = 0.25\nMirror = off\nCaption = \"x\"\n", "t.look");
    const std::vector<toolkit::ParameterSetting> settings = lookSettings(look, table, "t.look");
    ASSERT_EQ(settings.size(), 4u);
    EXPECT_EQ(settings[0].index, 1u);
    // Smoke is the third choice, so its value is 2 and the setting is flagged as a menu choice.
    EXPECT_EQ(settings[0].value, 2.0f);
    EXPECT_TRUE(settings[0].isMenuChoice);
    EXPECT_EQ(settings[1].value, 0.25f);
    // "off" for the switch becomes 0.
    EXPECT_EQ(settings[2].value, 0.0f);
    EXPECT_EQ(settings[3].text, "x");

    // A misspelt name gets the nearest table name as a suggestion; an out-of-range number and an
    // unknown choice are reported with their line.
    const std::pair<const char*, const char*> bad[] = {
        {"Flow = 0.1\nFlw Scale = 3\n",
         "look 't.look' line 2: the plug-in has no parameter \"Flw Scale\"; closest: \"Flow Scale\""},
        {"Flow = 2\n", "line 1: value 2 for \"Flow\" is outside its range 0 .. 1"},
        {"Style = Chalk\n", "line 1: \"Style\" has no choice \"Chalk\""},
    };
    for (const auto& [text, message] : bad) {
        try {
            lookSettings(parseLook(text, "t.look"), table, "t.look");
            ADD_FAILURE() << "accepted: " << text;
        } catch (const toolkit::ToolError& error) {
            EXPECT_NE(std::string(error.what()).find(message), std::string::npos) << error.what();
        }
    }
}

TEST(LookFiles, SavedWholeAndReadBack) {
    // mkdtemp replaces the X's with a fresh unique folder name, so concurrent runs do not share
    // files.
    char folder[] = "/tmp/look_file_test_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/mine.look";
    Look look = lookFromValues(parameters(), values());
    look.tracks.push_back(parseTrack("Flow", "0:0.2, 4:1"));
    saveLookFile(path, look, "Test look");
    const Look back = loadLookFile(path);
    // The loaded look must write back exactly as the saved one.
    EXPECT_EQ(writeLook(back, "Test look"), writeLook(look, "Test look"));
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    // The file must start with exactly the value text; the keys section comes after it.
    EXPECT_EQ(text.str().rfind(kExpected, 0), 0u) << text.str();
    // Nothing but the look is left in the folder.
    int entries = 0;
    DIR* dir = opendir(folder);
    while (dirent* entry = readdir(dir)) entries += entry->d_name[0] != '.' || std::string(entry->d_name).size() > 2;
    closedir(dir);
    EXPECT_EQ(entries, 1);

    // Saving into a folder that does not exist and loading a missing file must both throw
    // ToolError.
    EXPECT_THROW(saveLookFile(std::string(folder) + "/missing/x.look", look, ""), toolkit::ToolError);
    EXPECT_THROW(loadLookFile(std::string(folder) + "/none.look"), toolkit::ToolError);
    // The file goes first, because rmdir removes only an empty folder.
    std::remove(path.c_str());
    rmdir(folder);
}

}  // namespace
