// Full-screen drawing, the input blit and the fallback output.
#pragma once

#include "framework/frame_context.h"
#include "gpu/gl.h"
#include "gpu/shader_program.h"

namespace gpu {

void drawFullscreen(GLuint vertexArray);
void createFullscreenVao(GLuint& vertexArray);
void releaseFullscreenVao(GLuint& vertexArray);

// Draws the frame's input over the current viewport, scaled by `opacity`. Blending is the caller's.
void blitInput(const fx::FrameContext& frame, float opacity, ShaderProgram& blitProgram, GLuint vertexArray);

// The input unchanged, or transparent black when there is no input or no blit program.
void drawFallback(const fx::FrameContext& frame, ShaderProgram& blitProgram, GLuint vertexArray);

void bindHostOutput(const fx::FrameContext& frame);

} // namespace gpu
