// The user's guide (docs/parameters.md) against the parameter table it describes: one row per parameter, in
// table order, with the table's name, group, range, default and choices, and one row per style. A renamed,
// added or re-ranged parameter fails here until the guide says so too.
#include "effect/morvanith_params.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace unit {
namespace {

using namespace morvanith;

using Cells = std::vector<std::string>;

// Strips spaces only, not tabs, from both ends, so " Gain " becomes "Gain" and a cell of only
// spaces becomes "".
std::string trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The table rows under the heading `heading` ("## Parameters"), header and rule left out.
std::vector<Cells> tableUnder(const std::string& guide, const std::string& heading) {
    std::vector<Cells> rows;
    std::istringstream lines(guide);
    std::string line;
    bool inSection = false;
    int tableLine = 0;
    while (std::getline(lines, line)) {
        // Any "## " heading closes the current section and reopens it only on an exact match; a
        // "### " line does not count as one, because its third character is '#', so subheadings
        // stay inside the section.
        if (line.rfind("## ", 0) == 0) {
            inSection = line == heading;
            continue;
        }
        if (!inSection || line.rfind("|", 0) != 0) continue;
        // The first two pipe lines counted in the section are the header and the rule; the counter
        // never resets, so only those two are skipped.
        if (++tableLine <= 2) continue;
        Cells cells;
        std::string cell;
        // The leading pipe is dropped, and getline yields nothing after a final pipe, so "| a | b
        // |" gives {"a", "b"} while an empty middle cell is kept as "".
        std::istringstream parts(line.substr(1));
        while (std::getline(parts, cell, '|')) cells.push_back(trimmed(cell));
        rows.push_back(cells);
    }
    return rows;
}

std::string number(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}

// Empty middle elements are kept and a trailing empty one is not, so "A|B|" gives {"A", "B"} and
// "x||y" gives {"x", "", "y"}.
std::vector<std::string> elementsOf(const char* joined) {
    std::vector<std::string> elements;
    std::string element;
    std::istringstream parts(joined);
    while (std::getline(parts, element, '|')) elements.push_back(element);
    return elements;
}

std::string joined(const std::vector<std::string>& elements) {
    std::string text;
    for (const std::string& element : elements) text += (text.empty() ? "" : ", ") + element;
    return text;
}

// An unset variable and an unreadable file both end as empty text, which each test turns into one
// failed assertion.
std::string readGuide() {
    const char* path = std::getenv("MORVANITH_PARAMETER_GUIDE");
    if (!path) return "";
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// What the guide's Range and Default cells must say for a row of the table.
Cells expectedCells(const fx::ParamSpec& entry) {
    // Returns the guide's first four columns: name, group, range and default. An Option default
    // names the choice at the rounded default index, or "?" past the end. An Event always reads
    // "trigger" and "off". Any other kind gives, for min 0, max 10 and default 3, "0 to 10" and
    // "3".
    switch (entry.kind) {
    case fx::ParamKind::Option: {
        const std::vector<std::string> elements = elementsOf(entry.text);
        const size_t index = static_cast<size_t>(roundToIndex(entry.defaultValue));
        return {entry.name, entry.group, joined(elements), index < elements.size() ? elements[index] : "?"};
    }
    case fx::ParamKind::Event:
        return {entry.name, entry.group, "trigger", "off"};
    default:
        return {entry.name, entry.group, number(entry.minValue) + " to " + number(entry.maxValue),
                number(entry.defaultValue)};
    }
}

TEST(ParameterGuide, DescribesEveryParameterAsTheTableDeclaresIt) {
    const std::string guide = readGuide();
    ASSERT_FALSE(guide.empty()) << "MORVANITH_PARAMETER_GUIDE names no readable guide";
    const std::vector<Cells> rows = tableUnder(guide, "## Parameters");
    // Rows are matched to the table by position, so a missing or extra row stops the test here
    // before any row is indexed.
    ASSERT_EQ(rows.size(), static_cast<size_t>(kRowCount)) << "one guide row per parameter";
    for (int row = 0; row < kRowCount; ++row) {
        const Cells expected = expectedCells(kParamTable[row]);
        const Cells& cells = rows[static_cast<size_t>(row)];
        // Only the first four cells are compared with the table; Unit must be non-empty and the
        // description at least 20 characters.
        ASSERT_EQ(cells.size(), 6u) << "row " << row << ": Parameter | Group | Range | Default | Unit | What it does";
        for (size_t column = 0; column < expected.size(); ++column)
            EXPECT_EQ(cells[column], expected[column]) << "row " << row << " (" << kParamTable[row].name << ")";
        EXPECT_FALSE(cells[4].empty()) << kParamTable[row].name << " has no unit";
        EXPECT_GE(cells[5].size(), 20u) << kParamTable[row].name << " is not described";
    }
}

TEST(ParameterGuide, DescribesEveryStyleInMenuOrder) {
    const std::string guide = readGuide();
    ASSERT_FALSE(guide.empty()) << "MORVANITH_PARAMETER_GUIDE names no readable guide";
    // The style list is the kStyle parameter's choices in menu order, and it must hold one more
    // entry than kStyleCount.
    const std::vector<std::string> styles = elementsOf(kParamTable[kStyle].text);
    ASSERT_EQ(styles.size(), static_cast<size_t>(kStyleCount + 1));
    const std::vector<Cells> rows = tableUnder(guide, "## Styles");
    ASSERT_EQ(rows.size(), styles.size()) << "one guide row per style, \"Custom\" included";
    for (size_t i = 0; i < styles.size(); ++i) {
        ASSERT_EQ(rows[i].size(), 2u) << "Style | Character";
        EXPECT_EQ(rows[i][0], styles[i]);
        EXPECT_GE(rows[i][1].size(), 20u) << styles[i] << " is not described";
    }
}

} // namespace
} // namespace unit
