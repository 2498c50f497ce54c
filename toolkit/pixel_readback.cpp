/*
 * Reads rendered frames back without waiting: start queues a glReadPixels into the next buffer of
 * a ring followed by a fence, and finishOldest later waits on the oldest fence and copies that
 * buffer out. inFlight_ is first-in first-out and next_ advances round-robin, so while start is
 * called only when not full(), the buffer it writes is never one still awaiting finishOldest.
 * finishOldest needs a non-empty queue.
 */
#include "toolkit/pixel_readback.h"

#include "toolkit/tool_error.h"

#include <cstring>

namespace toolkit {

PixelReadback::PixelReadback(GLsizei width, GLsizei height, int depth) : width_(width), height_(height) {
    // A depth below 1 still gets one buffer; each holds one RGBA8 frame, width × height × 4 bytes.
    buffers_.resize(static_cast<size_t>(depth < 1 ? 1 : depth));
    glGenBuffers(static_cast<GLsizei>(buffers_.size()), buffers_.data());
    const GLsizeiptr size = static_cast<GLsizeiptr>(width) * height * 4;
    for (GLuint buffer : buffers_) {
        glBindBuffer(GL_PIXEL_PACK_BUFFER, buffer);
        glBufferData(GL_PIXEL_PACK_BUFFER, size, nullptr, GL_STREAM_READ);
    }
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
}

PixelReadback::~PixelReadback() {
    for (const Pending& pending : inFlight_) glDeleteSync(pending.fence);
    glDeleteBuffers(static_cast<GLsizei>(buffers_.size()), buffers_.data());
}

void PixelReadback::start(GLuint framebuffer, int64_t tag) {
    GLint previousRead = 0;
    // The read framebuffer bound before the call is restored afterwards, so the bindings in place
    // are left as they were.
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previousRead);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, buffers_[next_]);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // A pack buffer left bound would turn the plug-in's own client-memory reads into buffer offsets.
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previousRead));
    // The fence follows the read, so its signal means this buffer's pixels are written.
    inFlight_.push_back({next_, glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0), tag});
    next_ = (next_ + 1) % buffers_.size();
}

int64_t PixelReadback::finishOldest(std::vector<uint8_t>& rgba) {
    const Pending pending = inFlight_.front();
    inFlight_.pop_front();
    // Flush once so that the fence can signal at all, then wait as long as it takes.
    GLenum result = glClientWaitSync(pending.fence, GL_SYNC_FLUSH_COMMANDS_BIT, 1'000'000'000);
    while (result == GL_TIMEOUT_EXPIRED) result = glClientWaitSync(pending.fence, 0, 1'000'000'000);
    // The fence is deleted before any throw, so a failed wait does not leak it.
    glDeleteSync(pending.fence);
    if (result == GL_WAIT_FAILED) throw ToolError("the GL failed while reading a frame back");

    const size_t size = static_cast<size_t>(width_) * height_ * 4;
    rgba.resize(size);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, buffers_[pending.buffer]);
    const void* mapped = glMapBufferRange(GL_PIXEL_PACK_BUFFER, 0, static_cast<GLsizeiptr>(size), GL_MAP_READ_BIT);
    if (!mapped) {
        glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
        throw ToolError("the GL could not map a read-back buffer");
    }
    std::memcpy(rgba.data(), mapped, size);
    glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    return pending.tag;
}

}  // namespace toolkit
