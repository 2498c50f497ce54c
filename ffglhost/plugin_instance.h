// An instance made by FF_INSTANTIATE_GL that is given back by FF_DEINSTANTIATE_GL when it goes out of scope.
// Deinstantiation makes GL calls, so the owner keeps the GL context alive and current for longer than this.
#pragma once

#include "ffglhost/plugin_library.h"

#include <optional>

namespace ffglhost {

class PluginInstance {
public:
    // nullopt when the plug-in refuses the instance.
    static std::optional<PluginInstance> instantiate(const PluginLibrary& plugin, const FFGLViewportStruct& viewport);

    ~PluginInstance();
    PluginInstance(PluginInstance&& other) noexcept;
    PluginInstance& operator=(PluginInstance&& other) noexcept;
    PluginInstance(const PluginInstance&) = delete;
    PluginInstance& operator=(const PluginInstance&) = delete;

    FFInstanceID id() const { return id_; }
    // Deinstantiates now and returns the plug-in's answer; the destructor then does nothing.
    FFUInt32 deinstantiate();

private:
    PluginInstance(const PluginLibrary& plugin, FFInstanceID id) : plugin_(&plugin), id_(id) {}

    const PluginLibrary* plugin_ = nullptr;
    FFInstanceID id_ = nullptr;
};

}  // namespace ffglhost
