// Clearing to transparent black without the clear colour, which is the host's state, not ours.
#pragma once

#include "gpu/gl.h"

namespace gpu {

// Clears draw buffer 0 of the bound framebuffer; like glClear it ignores the viewport and honours
// the scissor test and colour mask.
void clearToTransparent();

} // namespace gpu
