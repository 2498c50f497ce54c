/*
 * Restores GL state after a frame. The constructor records only the host's viewport. The
 * destructor unbinds the program, the vertex array, the array buffer and the 2D textures on units
 * 7 down to 0. It then rebinds the given framebuffer and viewport, resets blending, scissor,
 * depth, culling, colour mask and unpack alignment, and drains GL errors.
 */
#include "gpu/host_state_guard.h"

#include "gpu/gl_errors.h"

namespace gpu {

HostStateGuard::HostStateGuard(GLuint hostFramebuffer) : hostFramebuffer_(hostFramebuffer)
{
    // Only the viewport is queried; the framebuffer to restore is whatever the caller passed.
    glGetIntegerv(GL_VIEWPORT, viewport_);
}

HostStateGuard::~HostStateGuard()
{
    glUseProgram(0);
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // Units above 7 are never ours: a host's bindings there stay untouched.
    for (GLuint unit = 8; unit-- > 0;) {
        glActiveTexture(GL_TEXTURE0 + unit);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    glActiveTexture(GL_TEXTURE0);
    glBindFramebuffer(GL_FRAMEBUFFER, hostFramebuffer_);
    glViewport(viewport_[0], viewport_[1], viewport_[2], viewport_[3]);
    glDisable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    glBlendFunc(GL_ONE, GL_ZERO);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    drainGLErrors();
}

} // namespace gpu
