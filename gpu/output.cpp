/*
 * Draws over the current viewport with a single triangle from a buffer-less vertex array, and
 * copies the frame's input texture through the blit program. It also rebinds the host's
 * framebuffer and viewport for the output. The vertex array is created once and kept until it is
 * released.
 */
#include "gpu/output.h"

#include "gpu/clear.h"
#include "gpu/texture.h"

namespace gpu {

void drawFullscreen(GLuint vertexArray)
{
    // One triangle whose corners lie outside the viewport covers all of it; no buffers needed.
    glBindVertexArray(vertexArray);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
}

void createFullscreenVao(GLuint& vertexArray)
{
    // An existing array is kept, so calling this every frame makes no GL call after the first.
    if (vertexArray == 0)
        glGenVertexArrays(1, &vertexArray);
}

void releaseFullscreenVao(GLuint& vertexArray)
{
    if (vertexArray != 0)
        glDeleteVertexArrays(1, &vertexArray);
    // Zeroed even when nothing was deleted, so a later createFullscreenVao makes a fresh array.
    vertexArray = 0;
}

void blitInput(const fx::FrameContext& frame, float opacity, ShaderProgram& blitProgram, GLuint vertexArray)
{
    if (frame.inputTexture == 0 || blitProgram.id == 0)
        return;
    glUseProgram(blitProgram.id);
    bindTexture(0, frame.inputTexture);
    glUniform1i(blitProgram.uniform("uTex"), 0);
    glUniform2f(blitProgram.uniform("uMaxUV"), frame.maxU, frame.maxV);
    glUniform1f(blitProgram.uniform("uOp"), opacity);
    drawFullscreen(vertexArray);
}

void drawFallback(const fx::FrameContext& frame, ShaderProgram& blitProgram, GLuint vertexArray)
{
    // With blending off and opacity 1, the blit replaces what is in the viewport, so the output
    // equals the input.
    glDisable(GL_BLEND);
    if (frame.inputTexture != 0 && blitProgram.id != 0) {
        blitInput(frame, 1.0f, blitProgram, vertexArray);
        return;
    }
    clearToTransparent();
}

void bindHostOutput(const fx::FrameContext& frame)
{
    glBindFramebuffer(GL_FRAMEBUFFER, frame.hostFbo);
    glViewport(frame.viewport[0], frame.viewport[1], frame.viewport[2], frame.viewport[3]);
}

} // namespace gpu
