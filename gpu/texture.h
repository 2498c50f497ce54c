// Single-level 2D textures and the framebuffers that render into them. Plain records: destroying
// one makes no GL call; release() does, with the owner's context current.
#pragma once

#include "gpu/gl.h"

namespace gpu {

struct Texture {
    GLuint id = 0;
    GLint width = 0;
    GLint height = 0;
    GLenum internalFormat = 0;

    bool create(GLint width, GLint height, GLenum internalFormat, GLint filter, GLint wrap,
                const void* pixels, GLenum format, GLenum type);
    void release();
};

struct RenderTarget {
    Texture texture;
    GLuint fbo = 0;

    // Keeps the target when size and format are unchanged (no GL call); otherwise re-creates it
    // cleared to transparent black. False leaves the target empty.
    bool ensure(GLint width, GLint height, GLenum internalFormat, GLint filter, GLint wrap);
    void release();
};

// Makes `unit` the active texture unit and binds `texture` to its 2D target.
void bindTexture(GLuint unit, GLuint texture);

} // namespace gpu
