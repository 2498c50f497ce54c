// ffgl-info run as a user runs it, on the scripted fake, on files that are no plug-ins, and on the built effect.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// In an expected row, this cell matches any single cell in the output.
const std::string kAnyCell = "*";

struct ToolRun {
    int exitCode = -1;
    std::string output;  // stdout and stderr together
};

std::string environmentPath(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

ToolRun runFfglInfo(const std::vector<std::string>& arguments) {
    // Each argument is wrapped in single quotes so paths with spaces reach the tool as one word.
    // 2>&1 folds stderr into the captured output.
    std::string command = "'" + environmentPath("FFGL_INFO") + "'";
    for (const std::string& argument : arguments) command += " '" + argument + "'";
    command += " 2>&1";
    ToolRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    char chunk[4096];
    size_t count;
    while ((count = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) run.output.append(chunk, count);
    const int status = pclose(pipe);
    // exitCode stays -1 when the pipe could not be opened or the tool did not exit normally, for
    // example when killed by a signal.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// ffgl-info separates columns (and labels from values) by at least two spaces; single spaces stay inside cells.
std::vector<std::string> cellsOf(const std::string& line) {
    std::vector<std::string> cells;
    size_t at = 0;
    while (at < line.size()) {
        size_t gap = line.find("  ", at);
        if (gap == std::string::npos) gap = line.size();
        cells.push_back(line.substr(at, gap - at));
        at = line.find_first_not_of(' ', gap);
        if (at == std::string::npos) break;
    }
    return cells;
}

// A trailing newline adds no empty last line: "a\nb\n" gives two lines, and empty output gives
// none.
std::vector<std::string> linesOf(const std::string& output) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < output.size()) {
        size_t end = output.find('\n', at);
        if (end == std::string::npos) end = output.size();
        lines.push_back(output.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

bool cellsMatch(const std::vector<std::string>& cells, const std::vector<std::string>& expected) {
    // The cell counts must match, so a seven-cell row such as Gain's (no Elements column) fails
    // against a line that has an eighth cell.
    if (cells.size() != expected.size()) return false;
    for (size_t i = 0; i < cells.size(); ++i)
        if (expected[i] != kAnyCell && cells[i] != expected[i]) return false;
    return true;
}

// Every expected row must be exactly the cells of one output line ("*" matches any one cell).
void expectRows(const std::string& output, const std::vector<std::vector<std::string>>& rows) {
    const std::vector<std::string> lines = linesOf(output);
    for (const auto& row : rows) {
        bool found = false;
        // Rows may match any line in any order. Lines no row asks for are ignored.
        for (const std::string& line : lines) found = found || cellsMatch(cellsOf(line), row);
        std::string wanted;
        for (const std::string& cell : row) wanted += "[" + cell + "]";
        EXPECT_TRUE(found) << "no line has the cells " << wanted << "\noutput:\n" << output;
    }
}

class FfglInfoTest : public ::testing::Test {
protected:
    // The tool's path comes from the environment; without it every test here would run an empty
    // command.
    void SetUp() override { ASSERT_FALSE(environmentPath("FFGL_INFO").empty()) << "FFGL_INFO is not set"; }
};

TEST_F(FfglInfoTest, DescribesTheFake) {
    const ToolRun run = runFfglInfo({environmentPath("FFGL_FAKE_PLUGIN")});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // These rows follow the fake's tables: Mode's default of 10 is its second option's value, Clip
    // is hidden, and Gain alone has the 0 to 4 range.
    expectRows(run.output, {
        {"ID:", "Fk01"},
        {"Name:", "Fake Sixteen Chr"},
        {"Type:", "mixer"},
        {"API version:", "2.1"},
        {"Plug-in version:", "3.7"},
        {"Description:", "A scripted plug-in for host tests"},
        {"Parameters:", "5"},
        {"Index", "Name", "Type", "Group", "Default", "Range", "Visible", "Elements"},
        {"0", "Gain", "standard", "Levels", "1.5", "0 .. 4", "yes"},
        {"1", "Mode", "option", "-", "10", "0 .. 1", "yes", "3: Soft, Hard=10, Off=20"},
        {"2", "Spectrum", "buffer", "-", "0", "0 .. 1", "yes", "8, usage FFT"},
        {"3", "Caption", "text", "Words", "\"hello\"", "-", "yes"},
        {"4", "Clip", "file", "-", "\"\"", "-", "hidden", "extensions: png, jpg"},
    });
}

// Each failure must exit with its code and print exactly one line that begins with the expected
// message.
TEST_F(FfglInfoTest, RefusesWhatItCannotDescribe) {
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        int exitCode;
        std::string messageStart;
    };
    const std::string notAPlugin = environmentPath("FFGL_NOT_A_PLUGIN");
    const Case cases[] = {
        {"missing file", {"/nonexistent/NoSuchPlugin.so"}, 1,
         "ffgl-info: cannot load '/nonexistent/NoSuchPlugin.so': "},
        {"no plugMain", {notAPlugin}, 1,
         "ffgl-info: '" + notAPlugin + "' is not an FFGL plug-in: it exports no plugMain"},
        {"no argument", {}, 2, "usage: ffgl-info PLUGIN_FILE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ToolRun run = runFfglInfo(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
        // rfind starting at position 0 finds the message only at the start, so this checks a
        // prefix.
        EXPECT_EQ(run.output.rfind(c.messageStart, 0), 0u) << run.output;
        EXPECT_EQ(linesOf(run.output).size(), 1u) << "one line: " << run.output;
    }
}

TEST_F(FfglInfoTest, DescribesTheBuiltEffect) {
    // The built effect's path comes from the environment. The expected version is the release
    // version string the build defines.
    const std::string plugin = environmentPath("MORVANITH_PLUGIN");
    ASSERT_FALSE(plugin.empty()) << "MORVANITH_PLUGIN is not set";
    const ToolRun run = runFfglInfo({plugin});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // Cells that may vary between builds are left as wildcards; names, types, groups and element
    // lists are checked exactly.
    expectRows(run.output, {
        {"ID:", "Kv7r"},
        {"Name:", "Quenta Morvanith"},
        {"Type:", "effect"},
        {"API version:", "2.1"},
        {"Plug-in version:", RELEASE_VERSION},
        {"Parameters:", "25"},
        {"0", "Style", "option", "Style", "1", kAnyCell, "yes",
         "11: Custom, Oil Smear, Liquid, Smoke, Wind, Swirl, Melt, Zoom Trails, Dream, Storm, Brush Strokes"},
        {"2", "Flow Scale", "standard", "Flow", "2.2", "0.2 .. 12", "yes"},
        {"21", "Quality", "option", "Output", "1", kAnyCell, "yes", "4: Draft 640, Normal 960, High 1280, Full 1920"},
        {"22", "Reset", "event", "Output", kAnyCell, kAnyCell, "yes"},
        {"24", "Audio FFT", "buffer", "-", kAnyCell, kAnyCell, "yes", "2048, usage FFT"},
    });
}

}  // namespace
