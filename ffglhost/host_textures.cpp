/*
 * Builds the GL textures a host hands to FF_PROCESS_OPENGL and reads textures back as RGBA8 bytes.
 * createInputTexture copies the caller's tightly packed rows into a larger buffer filled with the
 * padding colour, uploads it, and fills the FFGL texture struct with both the used and the
 * allocated size. releaseInputTexture deletes the texture and empties the record. readTextureRGBA8
 * attaches a texture to a temporary read framebuffer to read its pixels, and each GL sequence runs
 * while a GLStateKeeper is held.
 */
#include "ffglhost/host_textures.h"

#include "ffglhost/gl_state_keeper.h"

#include <algorithm>
#include <cstddef>

namespace ffglhost {

InputTexture createInputTexture(const InputTextureDesc& desc, const std::vector<uint8_t>& rgba) {
    // A hardware size of 0 falls back to the used size, so width 300 with hardwareWidth 0
    // allocates exactly 300 texels a row.
    const GLsizei hardwareWidth = desc.hardwareWidth > 0 ? desc.hardwareWidth : desc.width;
    const GLsizei hardwareHeight = desc.hardwareHeight > 0 ? desc.hardwareHeight : desc.height;
    // The empty record returned on rejection has texture 0, which releaseInputTexture skips.
    if (desc.width <= 0 || desc.height <= 0 || hardwareWidth < desc.width || hardwareHeight < desc.height ||
        rgba.size() != size_t(desc.width) * size_t(desc.height) * 4)
        return {};

    GLStateKeeper keeper;
    std::vector<uint8_t> allocated(size_t(hardwareWidth) * size_t(hardwareHeight) * 4);
    // Every allocated texel starts as the padding colour, and the used area is overwritten next,
    // so padding remains only right of each row and above the last one.
    for (size_t texel = 0; texel < allocated.size() / 4; ++texel)
        for (size_t channel = 0; channel < 4; ++channel) allocated[texel * 4 + channel] = desc.padding[channel];
    // Source rows are desc.width texels apart and destination rows hardwareWidth apart: for width
    // 3 and hardwareWidth 4, row 1 reads bytes 12 to 23 and writes from byte 16.
    for (GLsizei row = 0; row < desc.height; ++row) {
        std::copy(rgba.begin() + ptrdiff_t(row) * desc.width * 4, rgba.begin() + ptrdiff_t(row + 1) * desc.width * 4,
                  allocated.begin() + ptrdiff_t(row) * hardwareWidth * 4);
    }

    InputTexture input;
    glGenTextures(1, &input.texture);
    glBindTexture(GL_TEXTURE_2D, input.texture);
    // What a typical host's video texture looks like: filtered, clamped, one level.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Keeps the upload independent of whatever unpack alignment was set before.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, hardwareWidth, hardwareHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 allocated.data());

    // Width and Height are the used area, and HardwareWidth and HardwareHeight the allocated one,
    // so their ratio gives the part of the texture that holds the image.
    input.ffgl.Width = static_cast<FFUInt32>(desc.width);
    input.ffgl.Height = static_cast<FFUInt32>(desc.height);
    input.ffgl.HardwareWidth = static_cast<FFUInt32>(hardwareWidth);
    input.ffgl.HardwareHeight = static_cast<FFUInt32>(hardwareHeight);
    input.ffgl.Handle = input.texture;
    return input;
}

void releaseInputTexture(InputTexture& input) {
    if (input.texture) glDeleteTextures(1, &input.texture);
    // Resetting to an empty record makes a second release do nothing.
    input = {};
}

std::vector<uint8_t> readTextureRGBA8(GLuint texture, GLsizei width, GLsizei height) {
    // On this and every later failure the caller gets an empty vector.
    if (!texture || width <= 0 || height <= 0) return {};
    GLStateKeeper keeper;
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    std::vector<uint8_t> pixels;
    // An incomplete framebuffer leaves pixels empty instead of reading undefined data.
    if (glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
        pixels.resize(size_t(width) * size_t(height) * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    }
    // Deleted on both paths, so no call leaves a framebuffer behind.
    glDeleteFramebuffers(1, &framebuffer);
    return pixels;
}

}  // namespace ffglhost
