// A plug-in's own log messages (a shader that failed, an instance made), sent through the callback it exports as
// SetLogCallback. The callback carries no context and is library-wide, so one sink per process takes them.
#pragma once

#include "ffglhost/plugin_library.h"

#include <functional>
#include <string>

namespace ffglhost {

using LogSink = std::function<void(const std::string& message)>;

// Registers the process's callback with the plug-in and sends its messages, trailing line breaks removed, to
// `sink` from then on (replacing the sink given before). The sink may be called on any thread the plug-in logs
// from. False when the plug-in exports no SetLogCallback.
bool routePluginLog(const PluginLibrary& plugin, LogSink sink);

// Drops the sink: messages arriving later are ignored. The callback stays registered, since the plug-in may
// log until it is unloaded.
void dropPluginLog();

}  // namespace ffglhost
