// Morvanith's identity and instance factory, as the host sees them.
#include "effect/morvanith.h"
#include "ffgl/plugin_definition.h"
#include "framework/failure_log.h"

#include <new>

namespace {

// The name fills all 16 bytes and the ID all 4: neither carries a terminator.
const PluginInfoStruct kPluginInfo = {
    2, 1,
    {'K', 'v', '7', 'r'},
    {'Q', 'u', 'e', 'n', 't', 'a', ' ', 'M', 'o', 'r', 'v', 'a', 'n', 'i', 't', 'h'},
    ffgl::kEffect,
};

const PluginExtendedInfoStruct kExtendedInfo = {
    MORVANITH_VERSION_MAJOR, MORVANITH_VERSION_MINOR,
    "Turns live camera or video into moving paint: flowing oil smear, smoke, wind, swirl and more. "
    "https://morvanith.org",
    "Morvanith by the Morvanith developers",
    0, nullptr,
};

FFUInt32 createInstance(ffgl::CFFGLPlugin** instance)
{
    auto* effect = new (std::nothrow) morvanith::Morvanith();  // a throwing constructor frees itself
    if (!effect)
        return ffgl::kFail;
    *instance = effect;
    return ffgl::kSuccess;
}

} // namespace

const ffgl::PluginDefinition& ffgl::pluginDefinition()
{
    static const PluginDefinition definition{&kPluginInfo, &kExtendedInfo, &createInstance, &fx::loadGLOrTellHost};
    return definition;
}
