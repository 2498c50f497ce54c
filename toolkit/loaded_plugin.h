// The plug-in a render drives: the built-in Morvanith linked into the tool (its own plugMain, in-process, with
// the frame clock under the tool's control) or any FFGL 2.x file loaded with dlopen.
#pragma once

#include "toolkit/parameter_settings.h"
#include "ffglhost/instance_driver.h"
#include "ffglhost/plugin_library.h"

#include <memory>
#include <string>

namespace toolkit {

// The plug-in linked into a tool: its two exports and its clock seam, handed in by the tool that links it.
struct BuiltInPlugin {
    FF_Main_FuncPtr plugMain = nullptr;
    FF_SetLogCallback_FuncPtr setLogCallback = nullptr;
    void (*clockSeam)(int64_t (*source)()) = nullptr;
};

struct LoadedPlugin {
    std::unique_ptr<ffglhost::PluginLibrary> library;
    ffglhost::PluginIdentity identity;
    std::string source;  // the file, or "built-in"
    bool inProcess = false;
    void (*clockSeam)(int64_t (*source)()) = nullptr;  // the built-in plug-in's only
    ParameterTable parameters{{}};

    ~LoadedPlugin();
};

// Loads and initialises the plug-in and reads its parameters, asking for the ranges first so that values are
// exchanged in parameter units from then on. An empty path means `builtIn`. `program` is the tool,
// named when a plug-in of a kind it cannot drive is refused. The plug-in's own log messages go to stderr as
// "plug-in NAME: message" until a tool routes them elsewhere. Throws ToolError.
std::unique_ptr<LoadedPlugin> loadPlugin(const std::string& path, const std::string& program,
                                         const BuiltInPlugin& builtIn);

// What a tool tells each instance about itself: its name, the project's version, the spectrum's sample rate.
ffglhost::HostIdentity hostIdentity(const std::string& program);

// The ffgl-info report: identity and parameter table.
std::string describePlugin(const LoadedPlugin& plugin);

}  // namespace toolkit
