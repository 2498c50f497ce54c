// PNG files from RGBA pixels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace toolkit {

// Writes `rgba` (width × height × 4 bytes, rows in GL order: bottom row first) as an 8-bit RGBA PNG, top row
// first as PNG wants. Compression level 1 to 9; the tool uses a fast level for sequences. Throws ToolError
// naming `shownPath` (the file the user asked for, when `path` is where it is staged), or `path`.
void writePng(const std::string& path, const uint8_t* rgba, int width, int height, int compression = 6,
              const std::string& shownPath = "");

struct PngImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // rows in GL order, like everything the tool keeps in memory
};

// Reads an 8-bit RGB or RGBA PNG (RGB gets opaque alpha); throws ToolError. For tests and tools.
PngImage readPng(const std::string& path);

}  // namespace toolkit
