// Whether the current context stores half floats by truncating towards zero. Some renderers (Mesa's
// llvmpipe among them) do; a canvas that is read and written back every frame then loses up to one
// half-float step per frame wherever a lookup lands a hair off a texel centre, and the paint darkens.
#pragma once

#include "gpu/gl.h"
#include "gpu/shader_program.h"

namespace gpu {

enum class HalfFloatStores { RoundToNearest, TruncateTowardZero, Unknown };

// Draws one value that lies between two half floats into a 1×1 half-float target with the blit program
// and reads it back. Run once per context set-up, never per frame. Every object it makes is deleted;
// the pixel-pack state it needs is set and handed back. It leaves the blit program in use, texture 0 on
// unit 0 (the active unit), framebuffer 0 bound, the viewport at 1×1, blending, culling and the scissor
// test off and the colour mask full: the caller rebinds its output and the frame's guard resets the rest.
// Unknown when the blit program or vertex array is missing or the target cannot be made or drawn.
HalfFloatStores probeHalfFloatStores(ShaderProgram& blitProgram, GLuint vertexArray);

} // namespace gpu
