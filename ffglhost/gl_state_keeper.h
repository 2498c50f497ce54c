// Internal to the host helpers: they run between a plug-in's calls, and tests then inspect the GL state the
// plug-in left behind, so each helper puts back every binding and pixel-store setting it touches.
#pragma once

#include <glad/gl.h>

namespace ffglhost {

class GLStateKeeper {
public:
    GLStateKeeper() {
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture_);
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer_);
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFramebuffer_);
        glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment_);
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpackAlignment_);
    }
    ~GLStateKeeper() {
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture_));
        glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readFramebuffer_));
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawFramebuffer_));
        glPixelStorei(GL_PACK_ALIGNMENT, packAlignment_);
        glPixelStorei(GL_UNPACK_ALIGNMENT, unpackAlignment_);
    }
    GLStateKeeper(const GLStateKeeper&) = delete;
    GLStateKeeper& operator=(const GLStateKeeper&) = delete;

private:
    GLint texture_ = 0;
    GLint readFramebuffer_ = 0;
    GLint drawFramebuffer_ = 0;
    GLint packAlignment_ = 4;
    GLint unpackAlignment_ = 4;
};

}  // namespace ffglhost
