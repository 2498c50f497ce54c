// A frame sent the way a host sends it, with the host's own choice of viewport and the texture it keeps
// bound on a unit above the plug-in's eight.
#pragma once

#include "gl_state_audit.h"
#include "ffglhost/host_framebuffer.h"
#include "ffglhost/host_textures.h"
#include "ffglhost/plugin_library.h"

#include <array>

namespace plugintest {

using Viewport = std::array<GLint, 4>;

struct HostFrame {
    const ffglhost::InputTexture* input = nullptr;  // none when null
    const ffglhost::HostFramebuffer* output = nullptr;
    Viewport viewport{};                             // x, y, width, height
    GLuint textureOnUnit9 = 0;                       // bound before the frame when not 0
    bool careless = false;                           // leave blending, masks and the like on before the frame
    HostPixelStore pixelStore{};                     // the host's pixel buffers and pack settings
};

// The output's full area.
Viewport fullViewport(const ffglhost::HostFramebuffer& output);

// Sets the host's clear colour to kHostClearColor and its pixel-store state first, and leaves that state
// set after the frame for the test to audit.
FFUInt32 submitFrame(const ffglhost::PluginLibrary& plugin, FFInstanceID instance, const HostFrame& frame);

} // namespace plugintest
