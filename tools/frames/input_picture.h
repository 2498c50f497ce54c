// The input every ffgl-frames run feeds the plug-in: the same RGBA8 pixels on every platform.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace frames {

// Soft gradients crossed by hard-edged shapes, so that an effect which reacts to contours has some; rows in GL
// order (bottom first). Integer arithmetic only, so no platform's maths library can change a pixel.
std::vector<uint8_t> inputPicture(int width, int height);

} // namespace frames
