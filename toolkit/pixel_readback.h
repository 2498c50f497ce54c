// Asynchronous read-back of finished frames through a ring of pixel-buffer objects: glReadPixels into a
// buffer returns at once, and the pixels are mapped a few frames later, when the GL has long finished them,
// so the render thread never stalls on its own read-back.
#pragma once

#include <glad/gl.h>

#include <cstdint>
#include <cstddef>
#include <deque>
#include <vector>

namespace toolkit {

class PixelReadback {
public:
    // Needs a current GL context. `depth` frames may be in flight.
    PixelReadback(GLsizei width, GLsizei height, int depth);
    // Needs the same context current.
    ~PixelReadback();
    PixelReadback(const PixelReadback&) = delete;
    PixelReadback& operator=(const PixelReadback&) = delete;

    bool full() const { return static_cast<int>(inFlight_.size()) == static_cast<int>(buffers_.size()); }
    bool empty() const { return inFlight_.empty(); }

    // Starts reading colour attachment 0 of `framebuffer`, tagged with `tag`. Call only when not full().
    void start(GLuint framebuffer, int64_t tag);
    // Waits for the oldest read, copies it into `rgba` (rows in GL order) and returns its tag.
    int64_t finishOldest(std::vector<uint8_t>& rgba);

private:
    struct Pending {
        size_t buffer;
        GLsync fence;
        int64_t tag;
    };

    GLsizei width_;
    GLsizei height_;
    std::vector<GLuint> buffers_;
    std::deque<Pending> inFlight_;
    size_t next_ = 0;
};

}  // namespace toolkit
