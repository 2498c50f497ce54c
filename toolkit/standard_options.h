// --help and --version, answered alike by every tool before it looks at any other argument: a file or value
// named "--help" is never what a user means (./--help still names such a file).
#pragma once

#include <optional>
#include <string>

namespace toolkit {

// When any argument is --help, -h or --version, prints `help` (for the first two) or the
// tool's version line on stdout and gives the exit code: 0, or 1 when stdout cannot be written. Otherwise
// nothing is printed and the tool goes on.
std::optional<int> answerStandardOptions(int argc, char** argv, const char* program, const char* help);

// Prints the version line "<program> <version>" on stdout: 0, or 1 when stdout cannot be written.
int printVersion(const char* program);

// Prints "<program>: error: <message>" on stderr, the one line every failure of a tool ends with.
void printError(const char* program, const std::string& message);

}  // namespace toolkit
