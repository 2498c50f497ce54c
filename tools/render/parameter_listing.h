// --list-params: the plug-in's parameters as a user sets them — names, types, defaults and ranges in the
// parameter's own units, choices by name — as a table or as JSON for scripts.
#pragma once

#include "toolkit/loaded_plugin.h"

#include <string>

namespace render {

using namespace toolkit;

std::string parameterListText(const LoadedPlugin& plugin);
std::string parameterListJson(const LoadedPlugin& plugin);

}  // namespace render
