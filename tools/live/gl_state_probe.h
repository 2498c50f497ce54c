// The GL state a host relies on after a plug-in's frame: FFGL plug-ins must hand it back as they found it. The
// live host reads it around each frame, shows what a plug-in left changed and puts it back before drawing.
#pragma once

#include <glad/gl.h>

#include <string>

namespace live {

struct GLStateProbe {
    GLint program = 0, vertexArray = 0, activeTexture = 0, drawFramebuffer = 0, readFramebuffer = 0;
    GLboolean blend = GL_FALSE, depth = GL_FALSE, scissor = GL_FALSE, cull = GL_FALSE;

    static GLStateProbe read();
    // What differs from `before`, named for the overlay; empty when the plug-in handed everything back.
    std::string changesFrom(const GLStateProbe& before) const;
    void restore() const;
};

}  // namespace live
