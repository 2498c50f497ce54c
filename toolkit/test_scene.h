// The built-in input when no file is given: a few seconds of moving shapes and colour, made on the CPU as a
// pure function of time, so the default render needs nothing and is the same on every machine.
#pragma once

#include <cstdint>
#include <vector>

namespace toolkit {

// Fills `rgba` (width × height × 4 bytes, resized as needed) with the scene at `seconds`, rows in GL order
// (bottom row first). Opaque everywhere.
void paintTestScene(double seconds, int width, int height, std::vector<uint8_t>& rgba);

}  // namespace toolkit
