// Planning a render: everything decided and checked before any frame is made. The input (what it is, its
// upright size, rate, length and sound), the outputs (refused up front when they clash with each other or
// with the input, or would overwrite without leave), and the parameter values and keyframe tracks checked
// against the plug-in. A plan that is made is a render that can run.
#pragma once

#include "render_options.h"
#include "toolkit/automation.h"
#include "toolkit/frame_source.h"
#include "toolkit/loaded_plugin.h"
#include "toolkit/look_file.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace render {

using namespace toolkit;

struct InputPlan {
    enum class Kind { Scene, Still, Video } kind = Kind::Scene;
    std::string path;
    SourceFormat format;
    int64_t frames = 0;          // to render; a video may end sooner
    int64_t knownFrames = 0;     // what the input's length promises from the start point, 0 when unknown
    bool framesLimited = false;  // the user asked for a length (or the input has none of its own)
    std::string soundPath;
    std::string soundCodec;
    int soundChannels = 0;
    double soundStart = 0.0;
    std::string shape;  // "640x360 turned 90°" and the like, for -v
};

struct RenderPlan {
    InputPlan input;
    std::vector<ParameterSetting> settings;
    std::vector<toolkit::ParameterTrack> tracks;
    std::vector<std::string> outputs;  // every file or pattern the run writes, for messages
};

// The ffmpeg filter that makes a `from` picture (upright, square pixels) fill `to` as `fit` says; exposed
// for tests.
std::string fitFilter(FrameSize from, FrameSize to, Fit fit);

// The look file of --look, read and checked for syntax; nullopt without --look. Throws ToolError.
std::optional<toolkit::Look> readLook(const RenderOptions& options);

// Throws ToolError (one line, saying what to change) for anything that cannot work.
RenderPlan planRender(const RenderOptions& options, const LoadedPlugin& plugin,
                      const std::optional<toolkit::Look>& look);

// The files in the pattern's folder that the pattern names, numbered `first` or later, in frame order.
std::vector<std::string> sequenceFilesFrom(const std::string& pattern, int64_t first);
// The outputs of the plan that exist already.
std::vector<std::string> existingOutputs(const RenderOptions& options, const RenderPlan& plan);
// Applies -y / -n, asks on a terminal, refuses otherwise; throws ToolError when the run must not go on.
void confirmOverwrite(const RenderOptions& options, const std::vector<std::string>& existing);

// The plan as -v prints it.
std::string describePlan(const RenderOptions& options, const RenderPlan& plan, const ParameterTable& table);

}  // namespace render
