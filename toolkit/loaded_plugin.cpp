/*
 * Loads a plug-in from the built-in entry points or from a file through dlopen, then refuses one
 * with no identity or that is a mixer, routes its log to stderr, initialises it and reads its
 * parameters. loadPlugin keeps that order: identity, log route, initialise, parameters. The
 * destructor deinitialises whatever library is still held.
 */
#include "toolkit/loaded_plugin.h"

#include "ffglhost/ffgl_info_report.h"
#include "toolkit/audio_spectrum.h"
#include "toolkit/tool_error.h"
#include "toolkit/version.h"
#include "ffglhost/plugin_log.h"

#include <cstdio>

#include <sys/stat.h>


namespace toolkit {

LoadedPlugin::~LoadedPlugin() {
    // Null after a failed initialise, so a library that never started is not deinitialised.
    if (library) library->deinitialise();
}

ffglhost::HostIdentity hostIdentity(const std::string& program) {
    // The spectrum's analysis rate goes out as the sample rate.
    return {program, toolkit::projectVersion(), static_cast<FFUInt32>(kAnalysisRate)};
}

std::unique_ptr<LoadedPlugin> loadPlugin(const std::string& path, const std::string& program,
                                         const BuiltInPlugin& builtIn) {
    auto plugin = std::make_unique<LoadedPlugin>();
    if (path.empty()) {
        plugin->library = ffglhost::PluginLibrary::fromEntryPoints(builtIn.plugMain, builtIn.setLogCallback);
        if (!plugin->library) throw ToolError(program + " has no built-in plug-in");
        plugin->source = "built-in";
        plugin->inProcess = true;
        plugin->clockSeam = builtIn.clockSeam;
    } else {
        struct stat status {};
        // Checked first so a missing file gets its own message rather than dlopen's.
        if (stat(path.c_str(), &status) != 0) throw ToolError("plug-in file '" + path + "' does not exist");
        std::string error;
        // dlopen searches the library path for a bare name; a user means the file in this folder.
        const std::string file = path.find('/') == std::string::npos ? "./" + path : path;
        plugin->library = ffglhost::PluginLibrary::open(file, error);
        if (!plugin->library) throw ToolError("plug-in: " + error);
        plugin->source = path;
    }
    const std::optional<ffglhost::PluginIdentity> identity = plugin->library->identity();
    if (!identity) throw ToolError("plug-in '" + plugin->source + "' gives no plug-in information (FF_GET_INFO)");
    plugin->identity = *identity;
    if (identity->type == ffgl::kMixer)
        throw ToolError("plug-in '" + plugin->source + "' (" + identity->name + ") is a mixer; " + program +
                          " drives effects and sources");
    // Before FF_INITIALISE_V2, so that what the plug-in says while it starts is heard too.
    const std::string name = identity->name;
    ffglhost::routePluginLog(*plugin->library, [name](const std::string& message) {
        std::fprintf(stderr, "plug-in %s: %s\n", name.c_str(), message.c_str());
    });
    if (plugin->library->initialise() != ffgl::kSuccess) {
        // Moved out so ~LoadedPlugin sees null; `refused` releases the library as the exception
        // leaves.
        std::unique_ptr<ffglhost::PluginLibrary> refused = std::move(plugin->library);
        throw ToolError("plug-in '" + plugin->source + "' refuses to initialise (FF_INITIALISE_V2)");
    }
    // Ranges are asked for here, before any value is exchanged.
    plugin->parameters = ParameterTable(ffglhost::readParameters(*plugin->library, ffglhost::RangeQuery::Ask));
    return plugin;
}

std::string describePlugin(const LoadedPlugin& plugin) {
    return ffglhost::formatIdentity(plugin.source, plugin.identity, plugin.parameters.records().size()) + "\n" +
           ffglhost::formatParameterTable(plugin.parameters.records());
}

}  // namespace toolkit
