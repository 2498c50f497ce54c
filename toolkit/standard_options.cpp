#include "toolkit/standard_options.h"

#include "toolkit/version.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace toolkit {

std::optional<int> answerStandardOptions(int argc, char** argv, const char* program, const char* help) {
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        const bool wantsHelp = std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0;
        const bool wantsVersion = std::strcmp(argument, "--version") == 0;
        if (!wantsHelp && !wantsVersion) continue;
        const std::string text = wantsHelp ? std::string(help) : versionLine(program) + "\n";
        // A full disk or a closed pipe is a failure to report, not a success.
        const bool written = std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0;
        return written ? 0 : 1;
    }
    return std::nullopt;
}

}  // namespace toolkit
