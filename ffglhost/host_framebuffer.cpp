/*
 * Creates, clears, checks, binds, reads and releases the host framebuffer: one colour texture of
 * the chosen format attached to one framebuffer object. Every helper that touches bindings, except
 * bindAsHostTarget, holds a GLStateKeeper. That keeper puts back the texture and framebuffer
 * bindings and the pack and unpack alignment when the helper returns. bindAsHostTarget leaves its
 * binding and viewport in place for the plug-in's frame.
 */
#include "ffglhost/host_framebuffer.h"

#include "ffglhost/gl_state_keeper.h"

#include <cstddef>

namespace ffglhost {

namespace {

GLenum internalFormat(ColourFormat format) {
    switch (format) {
        case ColourFormat::RGBA16F: return GL_RGBA16F;
        case ColourFormat::RGBA32F: return GL_RGBA32F;
        case ColourFormat::RGBA8: break;
    }
    // RGBA8, and any value outside the enum, ends up here as GL_RGBA8.
    return GL_RGBA8;
}

GLenum pixelType(ColourFormat format) { return format == ColourFormat::RGBA8 ? GL_UNSIGNED_BYTE : GL_FLOAT; }

template <typename Channel>
std::vector<Channel> readPixels(const HostFramebuffer& target, GLenum type) {
    // An empty record, such as one made from a non-positive size, reads back as an empty vector.
    if (!target.framebuffer) return {};
    GLStateKeeper keeper;
    // Four channels per pixel: a 64x64 target gives 16384 values.
    std::vector<Channel> pixels(size_t(target.width) * size_t(target.height) * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, target.framebuffer);
    // Alignment 1 makes glReadPixels pack rows with no padding, matching the vector's size.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, target.width, target.height, GL_RGBA, type, pixels.data());
    return pixels;
}

}  // namespace

HostFramebuffer createHostFramebuffer(GLsizei width, GLsizei height, ColourFormat format) {
    if (width <= 0 || height <= 0) return {};
    GLStateKeeper keeper;
    HostFramebuffer target;
    target.width = width;
    target.height = height;
    target.format = format;

    glGenTextures(1, &target.colour);
    glBindTexture(GL_TEXTURE_2D, target.colour);
    // Float formats are not filterable everywhere; NEAREST keeps the texture complete on every driver.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // Null data allocates the storage without filling it; clear the target before reading it back.
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internalFormat(format)), width, height, 0, GL_RGBA,
                 pixelType(format), nullptr);

    glGenFramebuffers(1, &target.framebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target.framebuffer);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target.colour, 0);
    return target;
}

void releaseHostFramebuffer(HostFramebuffer& target) {
    if (target.framebuffer) glDeleteFramebuffers(1, &target.framebuffer);
    if (target.colour) glDeleteTextures(1, &target.colour);
    // Resetting to an empty record makes a second release do nothing.
    target = {};
}

bool isComplete(const HostFramebuffer& target) {
    if (!target.framebuffer) return false;
    GLStateKeeper keeper;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, target.framebuffer);
    return glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

void bindAsHostTarget(const HostFramebuffer& target) {
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    glViewport(0, 0, target.width, target.height);
}

void clearHostFramebuffer(const HostFramebuffer& target, float red, float green, float blue, float alpha) {
    GLStateKeeper keeper;
    GLfloat previous[4];
    // GLStateKeeper does not cover the clear colour, so it is saved here and restored after the
    // clear.
    glGetFloatv(GL_COLOR_CLEAR_VALUE, previous);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target.framebuffer);
    glClearColor(red, green, blue, alpha);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(previous[0], previous[1], previous[2], previous[3]);
}

std::vector<uint8_t> readPixelsRGBA8(const HostFramebuffer& target) {
    return readPixels<uint8_t>(target, GL_UNSIGNED_BYTE);
}

std::vector<float> readPixelsFloat(const HostFramebuffer& target) { return readPixels<float>(target, GL_FLOAT); }

}  // namespace ffglhost
