// Input pictures, RGBA8 with premultiplied alpha, rows bottom first.
#pragma once

#include "ffglhost/host_textures.h"

#include <cstdint>
#include <vector>

namespace painttest {

// Smooth colour ramps, a soft-edged disc whose rim is steep enough for the edge follow to act, a
// half-transparent corner, and a fixed fine grain so that any displacement changes the picture.
std::vector<uint8_t> paintedScene(int width, int height);

// One colour everywhere.
std::vector<uint8_t> flatPicture(int width, int height, ffglhost::Rgba8 colour);

// `left` up to column `edge` − 1 and `right` from column `edge` on: flat areas with one sharp contour.
std::vector<uint8_t> splitPicture(int width, int height, int edge, ffglhost::Rgba8 left, ffglhost::Rgba8 right);

// An input texture holding `rgba` (width × height), which the caller releases.
ffglhost::InputTexture makeInput(int width, int height, const std::vector<uint8_t>& rgba);

}  // namespace painttest
