// RGBA images on the CPU, rows in GL order (bottom row first), and the texture lookups the passes make on
// them: bilinear filtering with clamp-to-edge, texel centres at (i + 0.5) / size.
#pragma once

#include "bounded.h"

#include <array>
#include <cstdint>
#include <vector>

namespace painttest {

struct FloatImage {
    int width = 0;
    int height = 0;
    std::vector<float> rgba;  // width × height × 4

    FloatImage() = default;
    FloatImage(int w, int h) : width(w), height(h), rgba(size_t(w) * size_t(h) * 4, 0.0f) {}

    float at(int x, int y, int channel) const { return rgba[(size_t(y) * size_t(width) + size_t(x)) * 4 + size_t(channel)]; }
    float& at(int x, int y, int channel) { return rgba[(size_t(y) * size_t(width) + size_t(x)) * 4 + size_t(channel)]; }
};

using Bounded4 = std::array<Bounded, 4>;

// Unsigned 8-bit pixels as the GPU reads them: each byte / 255.
FloatImage imageFromRGBA8(int width, int height, const std::vector<uint8_t>& rgba);

// Sub-texel precision assumed of the filtering hardware. llvmpipe rounds positions to 1/256 texel for RGBA8
// textures (measured) and filters RGBA16F with full float weights (measured); 8 bits is also the least a
// D3D10-class GPU gives. A position on a texel centre stays on it, so the allowance never exceeds the
// distance from the nearest centre.
constexpr double kSubTexelStep = 1.0 / 256.0;

// texture(image, (u, v)) with linear filtering and clamp-to-edge, in 32-bit float coordinates as the shader
// forms them. The bound of each channel covers the weight rounding above plus `positionError` (texels, each
// axis) of uncertainty in the position itself: both move the result by at most the largest difference
// between neighbouring texels of the 2×2 footprint times the weight error.
Bounded4 sampleLinear(const FloatImage& image, float u, float v, double positionError = 0.0);

// A lookup that must land on a texel centre (within 1/1000 texel), as every lookup into the RGBA8 input does
// in these tests: the input then needs no filtering allowance, which for RGBA8 would also have to cover the
// 8-bit rounding of the filtered result. Throws std::logic_error when the lookup is off-centre.
std::array<float, 4> sampleCentre(const FloatImage& image, float u, float v);

// Rec. 601 luma, the shared shader function.
inline float luma(float r, float g, float b) { return r * 0.299f + g * 0.587f + b * 0.114f; }
inline Bounded luma(const Bounded4& c) { return c[0] * 0.299f + c[1] * 0.587f + c[2] * 0.114f; }

}  // namespace painttest
