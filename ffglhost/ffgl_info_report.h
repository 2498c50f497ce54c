// The text ffgl-info prints: the plug-in's identity, then one aligned table row per parameter.
#pragma once

#include "ffglhost/parameter_records.h"
#include "ffglhost/plugin_library.h"

#include <string>
#include <vector>

namespace ffglhost {

std::string formatIdentity(const std::string& path, const ffglhost::PluginIdentity& identity,
                           size_t parameterCount);
std::string formatParameterTable(const std::vector<ffglhost::ParameterRecord>& parameters);

}  // namespace ffglhost
