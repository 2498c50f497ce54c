// RGBA8 pictures as the host's textures and framebuffers hold them (bottom row first), and comparison
// that names the first wrong pixel.
#pragma once

#include "ffglhost/host_textures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace plugintest {

using Pixels = std::vector<uint8_t>;

// Every texel differs from its neighbours in every channel, alpha included, so a shifted, flipped,
// stretched or half-drawn copy cannot match.
Pixels testPicture(int width, int height);
Pixels filledPicture(int width, int height, const ffglhost::Rgba8& colour);
// Every channel multiplied by `factor` and rounded, as a blit at that opacity writes it.
Pixels scaledPicture(const Pixels& picture, float factor);

// Every channel of `actual` within `tolerance` of `expected`.
::testing::AssertionResult picturesMatch(const Pixels& actual, const Pixels& expected, int width, int tolerance = 0);

} // namespace plugintest
