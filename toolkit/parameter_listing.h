// --list-params: the plug-in's parameters as a user sets them — names, types, defaults and ranges in the
// parameter's own units, choices by name — as a table or as JSON for scripts. One listing for every tool, so that
// what one tool's --list-params shows is what any tool's -p and looks take.
#pragma once

#include "toolkit/loaded_plugin.h"

#include <string>

namespace toolkit {

std::string parameterListText(const LoadedPlugin& plugin);
std::string parameterListJson(const LoadedPlugin& plugin);

// Loads the plug-in at `path` (the built-in one when empty) as `program` does and lists its parameters. Needs no
// GL context or display: only the plug-in's metadata is read.
std::string listParameters(const std::string& path, const std::string& program, const BuiltInPlugin& builtIn,
                           bool json);

}  // namespace toolkit
