// What a plug-in file tells the dispatch about itself: its identity, its instance factory and its
// GL load, which decides once per process and keeps that answer (the only record of it). Each plug-in
// defines pluginDefinition() once.
#pragma once

#include "ffgl/abi.h"

namespace ffgl {

class CFFGLPlugin;

struct PluginDefinition {
    const PluginInfoStruct* info;
    const PluginExtendedInfoStruct* extendedInfo;
    FFUInt32 (*createInstance)(CFFGLPlugin** instance);
    bool (*loadGL)();
};

const PluginDefinition& pluginDefinition();

// Process-wide: false until the host first asks for a parameter range; from then on float values
// cross the boundary in parameter units instead of normalised 0..1.
bool hostUsesRanges();
void noteHostUsesRanges();

// The whole host protocol behind plugMain. Never throws.
FFMixed dispatch(FFUInt32 functionCode, FFMixed input, FFInstanceID instance) noexcept;

} // namespace ffgl
