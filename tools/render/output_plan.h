// The output side of a render plan: outputs that clash with each other or with the inputs are refused up
// front, and files that exist are overwritten only with leave (-y, -n, or a terminal's answer).
#pragma once

#include "input_plan.h"
#include "render_options.h"

#include <cstdint>
#include <string>
#include <vector>

namespace render {

// Throws ToolError for an output that is a folder, two outputs that are one file, or an output (or the
// progress file) that is one of the inputs.
void checkOutputs(const RenderOptions& options, const InputPlan& plannedInput);

// The files in the pattern's folder that the pattern names, numbered `first` or later, in frame order.
std::vector<std::string> sequenceFilesFrom(const std::string& pattern, int64_t first);
// The outputs of the run that exist already.
std::vector<std::string> existingOutputs(const RenderOptions& options, const InputPlan& input);
// Applies -y / -n, asks on a terminal, refuses otherwise; throws ToolError when the run must not go on.
void confirmOverwrite(const RenderOptions& options, const std::vector<std::string>& existing);

}  // namespace render
