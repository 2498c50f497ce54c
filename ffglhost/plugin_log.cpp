/*
 * Forwards a plug-in's log messages to a single process-wide sink. routePluginLog stores the sink
 * under a mutex and then registers receive with the plug-in. receive trims trailing line breaks
 * and calls whatever sink is current, or nothing once dropPluginLog has cleared it.
 */
#include "ffglhost/plugin_log.h"

#include <mutex>

namespace ffglhost {
namespace {

std::mutex& sinkMutex() {
    static std::mutex mutex;
    return mutex;
}

LogSink& currentSink() {
    static LogSink sink;
    return sink;
}

void FFGL_CALL receive(char* message) {
    if (!message) return;
    std::string text(message);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    std::lock_guard<std::mutex> lock(sinkMutex());
    if (currentSink()) currentSink()(text);
}

}  // namespace

bool routePluginLog(const PluginLibrary& plugin, LogSink sink) {
    {
        std::lock_guard<std::mutex> lock(sinkMutex());
        // The sink is stored before the callback is registered, so the first message finds it.
        currentSink() = std::move(sink);
    }
    return plugin.setLogCallback(receive);
}

void dropPluginLog() {
    std::lock_guard<std::mutex> lock(sinkMutex());
    currentSink() = nullptr;
}

}  // namespace ffglhost
