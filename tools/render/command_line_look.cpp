// --print-params and --save-look: the look a command line gives, without rendering.
#include "tools/built_in_plugin.h"
#include "render_job.h"

#include "render_plan.h"
#include "toolkit/frame_host.h"
#include "toolkit/look_file.h"
#include "toolkit/staged_outputs.h"
#include "toolkit/version.h"

#include <sys/stat.h>

namespace render {

using namespace toolkit;
namespace {

std::string lookHeading(const LoadedPlugin& plugin) {
    return "Look for " + plugin.identity.name + ", written by " + toolkit::versionLine("morvanith-render");
}

}  // namespace

std::string lookOfCommandLine(const RenderOptions& options) {
    const std::optional<toolkit::Look> look = readLook(options);
    std::unique_ptr<LoadedPlugin> plugin =
        loadPlugin(options.plugin, "morvanith-render", tools::builtInPlugin());
    RenderOptions sceneOnly = options;
    sceneOnly.input.clear();
    sceneOnly.audio.clear();
    sceneOnly.start = 0.0;
    const RenderPlan plan = planRender(sceneOnly, *plugin, look);
    if (!options.saveLook.empty()) {
        struct stat status {};
        if (stat(options.saveLook.c_str(), &status) == 0) confirmOverwrite(options, {options.saveLook});
    }
    // One small frame makes the plug-in apply the choices as a host's menu would; the values are read back
    // from the instance, so a style's preset and the plug-in's own clamping are what the look holds.
    HostSettings host;
    host.width = 64;
    host.height = 36;
    host.parameters = plan.settings;
    std::vector<toolkit::CurrentValue> values;
    {
        FrameHost frameHost(*plugin, host);
        const std::vector<uint8_t> black(static_cast<size_t>(host.width) * host.height * 4, 0);
        std::vector<uint8_t> finished;
        frameHost.render(0, black, nullptr, finished);
        frameHost.drain(finished);
        values = frameHost.currentValues();
    }
    toolkit::Look result = toolkit::lookFromValues(plugin->parameters.records(), values);
    for (const toolkit::ParameterTrack& track : plan.tracks)
        result.tracks.push_back(toolkit::lookTrack(track, plugin->parameters.find(track.name)));
    if (!options.saveLook.empty()) {
        StagedOutputs folders;
        folders.makeFolders(options.saveLook);
        toolkit::saveLookFile(options.saveLook, result, lookHeading(*plugin));
        folders.commit();
    }
    return toolkit::writeLook(result, lookHeading(*plugin));
}

}  // namespace render
