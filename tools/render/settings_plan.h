// The parameter side of a render plan: the look file, --style, --quality, --opacity, -p and --key, checked
// against the plug-in's parameters before any frame is made.
#pragma once

#include "render_options.h"
#include "toolkit/automation.h"
#include "toolkit/look_file.h"
#include "toolkit/parameter_settings.h"

#include <optional>
#include <vector>

namespace render {

// The look file of --look, read and checked for syntax; nullopt without --look. Throws ToolError.
std::optional<toolkit::Look> readLook(const RenderOptions& options);

// The values to set before the first frame, in the order they win: the look's, then the options'.
std::vector<toolkit::ParameterSetting> planSettings(const RenderOptions& options, const toolkit::ParameterTable& table,
                                                    const std::optional<toolkit::Look>& look);
// The keyframe tracks: the look's, each replaced by a --key for the same parameter.
std::vector<toolkit::ParameterTrack> planTracks(const RenderOptions& options, const toolkit::ParameterTable& table,
                                                const std::optional<toolkit::Look>& look);

}  // namespace render
