// One frame submitted the way a host does it.
#pragma once

#include "ffglhost/host_framebuffer.h"
#include "ffglhost/host_textures.h"
#include "ffglhost/plugin_library.h"

namespace ffglhost {

// Binds `target` with a matching viewport, then sends FF_PROCESS_OPENGL naming it as HostFBO, with `input` as
// the one input texture (none when null). Returns the plug-in's answer.
FFUInt32 processFrame(const PluginLibrary& plugin, FFInstanceID instance, const InputTexture* input,
                      const HostFramebuffer& target);

}  // namespace ffglhost
