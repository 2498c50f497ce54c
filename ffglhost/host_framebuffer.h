// The framebuffer a host renders into and hands to the plug-in as HostFBO, with a colour texture to read back.
#pragma once

#include <glad/gl.h>

#include <cstdint>
#include <vector>

namespace ffglhost {

enum class ColourFormat { RGBA8, RGBA16F, RGBA32F };

// A plain record: copying it copies GL names. Release it explicitly with the context current.
struct HostFramebuffer {
    GLuint framebuffer = 0;
    GLuint colour = 0;
    GLsizei width = 0;
    GLsizei height = 0;
    ColourFormat format = ColourFormat::RGBA8;
};

// An empty record when the size is not positive. Check isComplete before rendering.
HostFramebuffer createHostFramebuffer(GLsizei width, GLsizei height, ColourFormat format = ColourFormat::RGBA8);
void releaseHostFramebuffer(HostFramebuffer& target);
bool isComplete(const HostFramebuffer& target);

// What a host does right before FF_PROCESS_OPENGL: its framebuffer bound for drawing and reading, and a
// viewport covering it.
void bindAsHostTarget(const HostFramebuffer& target);
void clearHostFramebuffer(const HostFramebuffer& target, float red, float green, float blue, float alpha);

// All pixels, rows in GL order (bottom row first), 4 channels each. Bindings are left as they were.
std::vector<uint8_t> readPixelsRGBA8(const HostFramebuffer& target);
// Float read-back keeps values outside 0..1 for the float formats.
std::vector<float> readPixelsFloat(const HostFramebuffer& target);

}  // namespace ffglhost
