// What a plug-in sends to the host's log callback in this process, in order.
#pragma once

#include "ffglhost/plugin_library.h"

#include <string>
#include <vector>

namespace plugintest {

// Installs the recorder through the plug-in's SetLogCallback export; false when there is none.
bool recordLogOf(const ffglhost::PluginLibrary& plugin);
// The messages since the last call.
std::vector<std::string> takeLoggedMessages();

} // namespace plugintest
