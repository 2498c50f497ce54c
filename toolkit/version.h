// The one version of the project's tools, set by CMake's project(VERSION) and stamped with the commit.
#pragma once

namespace toolkit {

// "1.1.0": the release number alone, as packages name it.
const char* projectVersion();
// "1.1.0 (abc1234567)" inside a git checkout, the release number alone outside one.
const char* buildVersion();

}  // namespace toolkit
