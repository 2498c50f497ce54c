#include "gpu/texture.h"

#include "gpu/clear.h"
#include "gpu/gl_errors.h"
#include "gpu/pixel_store.h"

namespace gpu {
namespace {

// With no pixels to upload, GL still validates format and type against the internal format.
void uploadFormatFor(GLenum internalFormat, GLenum& format, GLenum& type)
{
    switch (internalFormat) {
    case GL_R8: format = GL_RED; break;
    case GL_R16F: case GL_R32F: format = GL_RED; type = GL_FLOAT; break;
    case GL_RG8: format = GL_RG; break;
    case GL_RG16F: case GL_RG32F: format = GL_RG; type = GL_FLOAT; break;
    case GL_RGBA16F: case GL_RGBA32F: type = GL_FLOAT; break;
    default: break;
    }
}

} // namespace

bool Texture::create(GLint newWidth, GLint newHeight, GLenum newInternalFormat, GLint filter, GLint wrap,
                     const void* pixels, GLenum format, GLenum type)
{
    release();
    if (newWidth <= 0 || newHeight <= 0)
        return false;
    drainGLErrors();
    glGenTextures(1, &id);
    if (id == 0)
        return false;
    glBindTexture(GL_TEXTURE_2D, id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (pixels) {
        // Pixels from client memory are read through the unpack state: a host's row length or skips
        // would send GL far past our buffer.
        const ClientMemoryPixelStore unpack(PixelTransfer::Unpack);
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(newInternalFormat), newWidth, newHeight, 0, format, type,
                     pixels);
    } else {
        // No pixels are read, but with a pixel-unpack buffer bound GL would take the null pointer as
        // offset 0 of the host's buffer, which may be too small: upload from nothing, then give the
        // host its binding back.
        GLint hostUnpackBuffer = 0;
        glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &hostUnpackBuffer);
        if (hostUnpackBuffer != 0)
            glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
        uploadFormatFor(newInternalFormat, format, type);
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(newInternalFormat), newWidth, newHeight, 0, format, type,
                     nullptr);
        if (hostUnpackBuffer != 0)
            glBindBuffer(GL_PIXEL_UNPACK_BUFFER, static_cast<GLuint>(hostUnpackBuffer));
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glBindTexture(GL_TEXTURE_2D, 0);
    if (glGetError() != GL_NO_ERROR) {
        glDeleteTextures(1, &id);
        id = 0;
        return false;
    }
    width = newWidth;
    height = newHeight;
    internalFormat = newInternalFormat;
    return true;
}

void Texture::release()
{
    if (id != 0)
        glDeleteTextures(1, &id);
    *this = Texture{};
}

bool RenderTarget::ensure(GLint width, GLint height, GLenum internalFormat, GLint filter, GLint wrap)
{
    if (fbo != 0 && texture.id != 0 && texture.width == width && texture.height == height
        && texture.internalFormat == internalFormat)
        return true;
    release();
    if (!texture.create(width, height, internalFormat, filter, wrap, nullptr, GL_RGBA, GL_UNSIGNED_BYTE))
        return false;
    glGenFramebuffers(1, &fbo);
    if (fbo == 0) {
        texture.release();
        return false;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture.id, 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        release();
        return false;
    }
    glViewport(0, 0, width, height);
    glDisable(GL_SCISSOR_TEST);
    clearToTransparent();
    return true;
}

void RenderTarget::release()
{
    if (fbo != 0)
        glDeleteFramebuffers(1, &fbo);
    fbo = 0;
    texture.release();
}

void bindTexture(GLuint unit, GLuint texture)
{
    glActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(GL_TEXTURE_2D, texture);
}

} // namespace gpu
