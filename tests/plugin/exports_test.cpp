// The built plug-in files as a host's loader sees them: two exported functions, and no GL library of
// their own, since they must use whatever GL the host's context brings.
#include "plugin_files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace plugintest {
namespace {

// Every built file goes through both tests, the fixtures as well as Morvanith, since a host's
// loader opens each of them the same way.
const PluginFile kBuiltFiles[] = {PluginFile::Morvanith, PluginFile::SourceFixture, PluginFile::ThrowingFixture,
                                  PluginFile::FailedBuildFixture, PluginFile::DirtyStateFixture};

struct CommandResult {
    // Starts at -1 so a popen that fails leaves a nonzero status and the caller's status check
    // fails.
    int status = -1;
    std::string output;
};

// Runs the command through the shell and collects its standard output in 4096-byte chunks; callers
// append 2>&1 so error text lands in output too, and status is pclose's wait status, 0 only for a
// command that exits with zero.
CommandResult run(const std::string& command)
{
    CommandResult result;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return result;
    char chunk[4096];
    size_t count = 0;
    while ((count = fread(chunk, 1, sizeof chunk, pipe)) > 0)
        result.output.append(chunk, count);
    result.status = pclose(pipe);
    return result;
}

std::string tool(const char* variable)
{
    const char* path = std::getenv(variable);
    // An unset variable and an empty one both come back as "", so one emptiness check covers both.
    return path && *path ? path : "";
}

// Empty lines are dropped, so the parsers below only see lines that hold entries.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> all;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        if (!line.empty())
            all.push_back(line);
    return all;
}

TEST(PluginFileExports, OnlyPlugMainAndSetLogCallbackAreExported)
{
    const std::string nm = tool("NM_TOOL");
    ASSERT_FALSE(nm.empty()) << "NM_TOOL is not set";
    for (PluginFile file : kBuiltFiles) {
        const std::string path = pathOf(file);
        SCOPED_TRACE(path);
        ASSERT_FALSE(path.empty()) << environmentVariableOf(file) << " is not set";
        // -D reads the dynamic symbol table and --defined-only leaves out symbols the file
        // imports, so only what the file exports is listed; the tool and file paths are
        // single-quoted for the shell.
        const CommandResult listed = run("'" + nm + "' -D --defined-only '" + path + "' 2>&1");
        ASSERT_EQ(listed.status, 0) << listed.output;
        // Lines read "address type name"; both entry points must be code.
        std::set<std::string> names;
        std::set<std::string> functions;
        for (const std::string& line : lines(listed.output)) {
            std::istringstream fields(line);
            std::string address, type, name;
            fields >> address >> type >> name;
            // A line that splits into fewer than three fields leaves name empty and stops the test
            // instead of counting a blank name.
            ASSERT_FALSE(name.empty()) << "cannot read \"" << line << "\"";
            names.insert(name);
            // "T" marks a global symbol in the text section; any other type letter keeps the name
            // out of functions.
            if (type == "T")
                functions.insert(name);
        }
        const std::set<std::string> entryPoints = {"SetLogCallback", "plugMain"};
        // No other exported symbol of any kind is allowed.
        EXPECT_EQ(names, entryPoints);
        // Both entry points must be global code, not data.
        EXPECT_EQ(functions, entryPoints);
    }
}

TEST(PluginFileExports, NoGLLibraryIsLinked)
{
    const std::string readelf = tool("READELF_TOOL");
    ASSERT_FALSE(readelf.empty()) << "READELF_TOOL is not set";
    const char* const glLibraries[] = {"libGL.", "libEGL.", "libOpenGL.", "libGLX.", "libGLES", "libglapi."};
    for (PluginFile file : kBuiltFiles) {
        const std::string path = pathOf(file);
        SCOPED_TRACE(path);
        ASSERT_FALSE(path.empty()) << environmentVariableOf(file) << " is not set";
        // -d prints the dynamic section, where each needed library appears as a (NEEDED) line with
        // its name in square brackets.
        const CommandResult dynamic = run("'" + readelf + "' -d '" + path + "' 2>&1");
        ASSERT_EQ(dynamic.status, 0) << dynamic.output;
        std::vector<std::string> needed;
        for (const std::string& line : lines(dynamic.output)) {
            if (line.find("(NEEDED)") == std::string::npos)
                continue;
            const size_t open = line.find('[');
            // If '[' is missing, open is npos and the search from npos also gives npos, so the
            // assertion below catches both missing brackets.
            const size_t close = line.find(']', open);
            ASSERT_NE(close, std::string::npos) << "cannot read \"" << line << "\"";
            needed.push_back(line.substr(open + 1, close - open - 1));
        }
        // An empty list means the output was not parsed, not that the file needs nothing, so the
        // test stops here instead of passing.
        ASSERT_FALSE(needed.empty()) << "no NEEDED entries read from:\n" << dynamic.output;
        for (const std::string& library : needed)
            for (const char* gl : glLibraries)
                EXPECT_NE(library.rfind(gl, 0), 0u) << "links " << library;
    }
}

} // namespace
} // namespace plugintest
