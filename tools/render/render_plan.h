// Planning a render: everything decided and checked before any frame is made. The input (what it is, its
// upright size, rate, length and sound), the outputs (refused up front when they clash with each other or
// with the input, or would overwrite without leave), and the parameter values and keyframe tracks checked
// against the plug-in. A plan that is made is a render that can run.
#pragma once

#include "input_plan.h"
#include "output_plan.h"
#include "render_options.h"
#include "settings_plan.h"
#include "toolkit/automation.h"
#include "toolkit/loaded_plugin.h"
#include "toolkit/look_file.h"

#include <optional>
#include <string>
#include <vector>

namespace render {

using namespace toolkit;

struct RenderPlan {
    InputPlan input;
    std::vector<ParameterSetting> settings;
    std::vector<toolkit::ParameterTrack> tracks;
    std::vector<std::string> outputs;  // every file or pattern the run writes, for messages
};

// Throws ToolError (one line, saying what to change) for anything that cannot work.
RenderPlan planRender(const RenderOptions& options, const LoadedPlugin& plugin,
                      const std::optional<toolkit::Look>& look);

// The plan as -v prints it.
std::string describePlan(const RenderOptions& options, const RenderPlan& plan, const ParameterTable& table);

}  // namespace render
