/*
 * Owns one FFGL instance id together with the library that made it, and gives it back at most
 * once: deinstantiate clears both pointers, so the destructor and any later call then do nothing.
 */
#include "ffglhost/plugin_instance.h"

#include <utility>

namespace ffglhost {

std::optional<PluginInstance> PluginInstance::instantiate(const PluginLibrary& plugin,
                                                          const FFGLViewportStruct& viewport) {
    std::optional<FFInstanceID> id = plugin.instantiateGL(viewport);
    if (!id) return std::nullopt;
    return PluginInstance(plugin, *id);
}

PluginInstance::~PluginInstance() { deinstantiate(); }

// The moved-from object is left with null pointers, so its destructor makes no plug-in call.
PluginInstance::PluginInstance(PluginInstance&& other) noexcept
    : plugin_(std::exchange(other.plugin_, nullptr)), id_(std::exchange(other.id_, nullptr)) {}

PluginInstance& PluginInstance::operator=(PluginInstance&& other) noexcept {
    if (this != &other) {
        // Gives back the instance this object held before taking over the other's.
        deinstantiate();
        plugin_ = std::exchange(other.plugin_, nullptr);
        id_ = std::exchange(other.id_, nullptr);
    }
    return *this;
}

FFUInt32 PluginInstance::deinstantiate() {
    if (!plugin_ || !id_) return ffgl::kFail;
    const FFUInt32 result = plugin_->deinstantiateGL(id_);
    plugin_ = nullptr;
    id_ = nullptr;
    return result;
}

}  // namespace ffglhost
