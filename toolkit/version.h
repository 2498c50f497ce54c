// The one version of the project's tools, set by CMake's project(VERSION) and stamped with the commit.
#pragma once

#include <string>

namespace toolkit {

// "1.1.0": the release number alone, as packages name it.
const char* projectVersion();
// "1.1.0 (abc1234567)" inside a git checkout, the release number alone outside one.
const char* buildVersion();

// What every tool prints for --version: "morvanith-render 1.1.0 (abc1234567)".
inline std::string versionLine(const std::string& program) { return program + " " + buildVersion(); }

}  // namespace toolkit
