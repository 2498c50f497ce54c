/*
 * Builds RGBA8 test pictures in memory and wraps one in an input texture. Each picture function
 * returns a width × height × 4 byte vector indexed as (y · width + x) · 4 + channel. makeInput
 * passes such a vector to the host library's texture creation.
 */
#include "test_pictures.h"

#include <algorithm>
#include <cmath>

namespace painttest {

std::vector<uint8_t> paintedScene(int width, int height) {
    std::vector<uint8_t> rgba(size_t(width) * size_t(height) * 4);
    const double radius = 0.3 * height;
    // The seed is fixed, so the grain is the same on every call and in every run. It advances once
    // per pixel, in row order.
    uint32_t seed = 12345u;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            seed = seed * 1664525u + 1013904223u;
            // Bits 16–23 of the state are scaled to 0–1, centred and multiplied by 0.08, so the
            // grain lies within about ±0.04.
            const double grain = (double((seed >> 16) & 0xFF) / 255.0 - 0.5) * 0.08;
            const double fx = (x + 0.5) / width;
            const double fy = (y + 0.5) / height;
            const double distance = std::hypot(x + 0.5 - 0.55 * width, y + 0.5 - 0.5 * height);
            // Coverage falls from 1 to 0 across a band about two pixels wide. At distance = radius
            // it is 0.5, at radius − 1 it is 1, and at radius + 1 it is 0.
            const double disc = std::clamp((radius - distance) / 2.0 + 0.5, 0.0, 1.0);
            double r = 0.5 + 0.4 * std::sin(9.0 * fx) + grain;
            double g = 0.15 + 0.7 * fy - grain;
            double b = 0.2 + 0.2 * fx + grain;
            r = r * (1.0 - disc) + 0.95 * disc;
            g = g * (1.0 - disc) + 0.85 * disc;
            b = b * (1.0 - disc) + 0.1 * disc;
            // Pixels in the last 20 % of columns and the last 30 % of rows get alpha 0.6. The
            // colour is multiplied by alpha, so the stored bytes stay premultiplied.
            const double alpha = (fx > 0.8 && fy > 0.7) ? 0.6 : 1.0;
            const double colour[4] = {r * alpha, g * alpha, b * alpha, alpha};
            for (int c = 0; c < 4; ++c)
                rgba[(size_t(y) * size_t(width) + size_t(x)) * 4 + size_t(c)] =
                    uint8_t(std::lround(std::clamp(colour[c], 0.0, 1.0) * 255.0));
        }
    }
    return rgba;
}

std::vector<uint8_t> flatPicture(int width, int height, ffglhost::Rgba8 colour) {
    std::vector<uint8_t> rgba(size_t(width) * size_t(height) * 4);
    // i % 4 picks the channel, so the four bytes of colour repeat for every pixel.
    for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = colour[i % 4];
    return rgba;
}

std::vector<uint8_t> splitPicture(int width, int height, int edge, ffglhost::Rgba8 left, ffglhost::Rgba8 right) {
    std::vector<uint8_t> rgba(size_t(width) * size_t(height) * 4);
    // Only the column decides, so the contour is vertical and lies at the same place on every row.
    // An edge ≤ 0 gives all `right`, and an edge ≥ width gives all `left`.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (size_t c = 0; c < 4; ++c)
                rgba[(size_t(y) * size_t(width) + size_t(x)) * 4 + c] = x < edge ? left[c] : right[c];
    return rgba;
}

// Only width and height are set, and every other descriptor field keeps its default.
ffglhost::InputTexture makeInput(int width, int height, const std::vector<uint8_t>& rgba) {
    ffglhost::InputTextureDesc desc;
    desc.width = width;
    desc.height = height;
    return ffglhost::createInputTexture(desc, rgba);
}

}  // namespace painttest
