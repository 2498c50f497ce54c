// ffgl-info run as a user runs it, on the scripted fake, on files that are no plug-ins, and on the built effect.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

namespace {

struct ToolRun {
    int exitCode = -1;
    std::string output;  // stdout and stderr together
};

std::string environmentPath(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

ToolRun runFfglInfo(const std::vector<std::string>& arguments) {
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
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// Each pattern must match one whole line of the output.
void expectLines(const std::string& output, const std::vector<std::string>& patterns) {
    for (const std::string& pattern : patterns) {
        const std::regex line("(^|\n)" + pattern + "(\n|$)");
        EXPECT_TRUE(std::regex_search(output, line)) << "no line matches: " << pattern << "\noutput:\n" << output;
    }
}

class FfglInfoTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(environmentPath("FFGL_INFO").empty()) << "FFGL_INFO is not set"; }
};

TEST_F(FfglInfoTest, DescribesTheFake) {
    const ToolRun run = runFfglInfo({environmentPath("FFGL_FAKE_PLUGIN")});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    expectLines(run.output, {
        R"(ID: +Fk01)",
        R"(Name: +Fake Sixteen Chr)",
        R"(Type: +mixer)",
        R"(API version: +2\.1)",
        R"(Plug-in version: +3\.7)",
        R"(Description: +A scripted plug-in for host tests)",
        R"(Parameters: +5)",
        R"(Index +Name +Type +Group +Default +Range +Visible +Elements)",
        R"(0 +Gain +standard +Levels +1\.5 +0 \.\. 4 +yes)",
        R"(1 +Mode +option +- +10 +0 \.\. 1 +yes +3: Soft, Hard=10, Off=20)",
        R"(2 +Spectrum +buffer +- +0 +0 \.\. 1 +yes +8, usage FFT)",
        R"(3 +Caption +text +Words +"hello" +- +yes)",
        R"(4 +Clip +file +- +"" +- +hidden +extensions: png, jpg)",
    });
}

TEST_F(FfglInfoTest, RefusesWhatItCannotDescribe) {
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        int exitCode;
        const char* message;
    };
    const Case cases[] = {
        {"missing file", {"/nonexistent/NoSuchPlugin.so"}, 1, R"(ffgl-info: cannot load '/nonexistent/NoSuchPlugin\.so': .+)"},
        {"no plugMain", {environmentPath("FFGL_NOT_A_PLUGIN")}, 1, R"(ffgl-info: '.+' is not an FFGL plug-in: it exports no plugMain)"},
        {"no argument", {}, 2, R"(usage: ffgl-info PLUGIN_FILE)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ToolRun run = runFfglInfo(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
        EXPECT_TRUE(std::regex_match(run.output, std::regex(std::string(c.message) + "\n"))) << run.output;
    }
}

TEST_F(FfglInfoTest, DescribesTheBuiltEffect) {
    const std::string plugin = environmentPath("MORVANITH_PLUGIN");
    ASSERT_FALSE(plugin.empty()) << "MORVANITH_PLUGIN is not set";
    const ToolRun run = runFfglInfo({plugin});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    expectLines(run.output, {
        R"(ID: +Kv7r)",
        R"(Name: +Quenta Morvanith)",
        R"(Type: +effect)",
        R"(API version: +2\.1)",
        R"(Plug-in version: +1\.0)",
        R"(Parameters: +25)",
        R"(0 +Style +option +Style +1 +.* +yes +11: Custom, Oil Smear, Liquid, .*, Brush Strokes)",
        R"(2 +Flow Scale +standard +Flow +2\.2 +0\.2 \.\. 12 +yes)",
        R"(22 +Reset +event +Output +.*)",
        R"(24 +Audio FFT +buffer +- +.* +yes +2048, usage FFT)",
    });
}

}  // namespace
