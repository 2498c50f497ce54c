/*
 * Answers the standard options and writes the tool's messages, sending every write to stdout
 * through printed().
 */
#include "toolkit/standard_options.h"

#include "toolkit/version.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace toolkit {

namespace {

// A full disk or a closed pipe is a failure to report, not a success.
int printed(const std::string& text) { return std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0 ? 0 : 1; }

}  // namespace

// Scans left to right and the first match decides: with --version before --help, only the version
// is printed. Arguments are matched exactly, so "--helpme" passes through.
std::optional<int> answerStandardOptions(int argc, char** argv, const char* program, const char* help) {
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        const bool wantsHelp = std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0;
        const bool wantsVersion = std::strcmp(argument, "--version") == 0;
        if (!wantsHelp && !wantsVersion) continue;
        return wantsHelp ? printed(help) : printVersion(program);
    }
    return std::nullopt;
}

int printVersion(const char* program) { return printed(versionLine(program) + "\n"); }

// A failure to write to stderr is not reported.
void printError(const char* program, const std::string& message) {
    std::fprintf(stderr, "%s: error: %s\n", program, message.c_str());
}

}  // namespace toolkit
