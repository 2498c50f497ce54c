/*
 * Maps each plug-in file to the environment variable holding its built path, then opens that
 * library. An unset variable is reported through error instead of trying an empty path.
 */
#include "plugin_files.h"

#include <cstdlib>

namespace plugintest {

const char* environmentVariableOf(PluginFile file)
{
    switch (file) {
    case PluginFile::Morvanith: return "MORVANITH_PLUGIN";
    case PluginFile::SourceFixture: return "SOURCE_FIXTURE_PLUGIN";
    case PluginFile::ThrowingFixture: return "THROWING_FIXTURE_PLUGIN";
    case PluginFile::FailedBuildFixture: return "FAILED_BUILD_FIXTURE_PLUGIN";
    case PluginFile::DirtyStateFixture: return "DIRTY_STATE_FIXTURE_PLUGIN";
    }
    // Reached only for a value outside the enumerators.
    return "";
}

std::string pathOf(PluginFile file)
{
    const char* path = std::getenv(environmentVariableOf(file));
    return path ? path : "";
}

std::unique_ptr<ffglhost::PluginLibrary> openPlugin(PluginFile file, std::string& error)
{
    const std::string path = pathOf(file);
    // A variable set to an empty value counts as unset too.
    if (path.empty()) {
        error = std::string(environmentVariableOf(file)) + " is not set; run the tests through ctest";
        return nullptr;
    }
    return ffglhost::PluginLibrary::open(path, error);
}

} // namespace plugintest
