// The plug-in files under test, found through the environment the test runner sets.
#pragma once

#include "ffglhost/plugin_library.h"

#include <memory>
#include <string>

namespace plugintest {

enum class PluginFile {
    Morvanith,           // the shipped plug-in
    SourceFixture,       // source effect that never gets ready
    ThrowingFixture,     // render throws while "Throw" is on, else input at half opacity
    FailedBuildFixture,  // build fails; reports its hooks through the log callback
    DirtyStateFixture,   // draws its input, then leaves GL state dirty and an error pending
};

const char* environmentVariableOf(PluginFile file);
// Empty when the variable is not set.
std::string pathOf(PluginFile file);
// Loads the file; null with the reason in `error` when it is not set or cannot be loaded.
std::unique_ptr<ffglhost::PluginLibrary> openPlugin(PluginFile file, std::string& error);

} // namespace plugintest
