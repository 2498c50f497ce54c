// Brackets a frame's GL work: whatever the frame did, the host gets its framebuffer and viewport
// back and a fixed default state for everything else we touch.
#pragma once

#include "gpu/gl.h"

namespace gpu {

class HostStateGuard {
public:
    explicit HostStateGuard(GLuint hostFramebuffer);
    ~HostStateGuard();
    HostStateGuard(const HostStateGuard&) = delete;
    HostStateGuard& operator=(const HostStateGuard&) = delete;

    const GLint* viewport() const { return viewport_; }

private:
    GLuint hostFramebuffer_;
    GLint viewport_[4] = {0, 0, 0, 0};
};

} // namespace gpu
