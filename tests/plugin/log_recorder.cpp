/*
 * Keeps every message the plug-in logs in one process-wide list until takeLoggedMessages empties
 * it.
 */
#include "log_recorder.h"

#include <utility>

namespace plugintest {

namespace {

std::vector<std::string>& logged()
{
    // Function-local static, so it exists before the first callback arrives.
    static std::vector<std::string> messages;
    return messages;
}

void FFGL_CALL record(char* message) { logged().emplace_back(message ? message : "(null)"); }

} // namespace

bool recordLogOf(const ffglhost::PluginLibrary& plugin) { return plugin.setLogCallback(&record); }

// Leaves an empty list behind, so each call returns only the messages logged since the previous
// call.
std::vector<std::string> takeLoggedMessages() { return std::exchange(logged(), {}); }

} // namespace plugintest
