// Input textures as a host hands them to FF_PROCESS_OPENGL. Pixels are RGBA8, 4 bytes a texel, rows in GL order:
// the first row is the bottom one (y = 0).
#pragma once

#include "ffgl/abi.h"

#include <glad/gl.h>

#include <array>
#include <cstdint>
#include <vector>

namespace ffglhost {

using Rgba8 = std::array<uint8_t, 4>;

struct InputTextureDesc {
    GLsizei width = 0;
    GLsizei height = 0;
    // Hosts often allocate more than they use (e.g. a power of two); 0 means exactly the used size.
    GLsizei hardwareWidth = 0;
    GLsizei hardwareHeight = 0;
    // Fills the allocated texels outside the used area, so sampling there shows up in the output.
    Rgba8 padding = {255, 0, 255, 255};
};

// A plain record: copying it copies GL names, not textures. Release it explicitly with the context current.
struct InputTexture {
    GLuint texture = 0;
    FFGLTextureStruct ffgl{};  // what the host passes: used and allocated size, and the handle
};

// An empty record (texture 0) when the sizes do not fit or `rgba` is not width × height × 4 bytes.
InputTexture createInputTexture(const InputTextureDesc& desc, const std::vector<uint8_t>& rgba);
void releaseInputTexture(InputTexture& input);

// All texels of a 2D RGBA texture level 0 (`width` × `height` of them), read through a temporary framebuffer.
std::vector<uint8_t> readTextureRGBA8(GLuint texture, GLsizei width, GLsizei height);

}  // namespace ffglhost
