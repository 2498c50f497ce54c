/*
 * Sizes the session window, keeping the picture's shape: small pictures grow toward 1280x800, and
 * any size shrinks to fit the screen.
 */
#include "tools/live/window_size.h"

#include <algorithm>
#include <cmath>

namespace live {
namespace {

WindowSize scaled(WindowSize size, double scale) {
    // Rounds to nearest, never below 1 pixel.
    return {std::max(1, static_cast<int>(std::lround(size.width * scale))),
            std::max(1, static_cast<int>(std::lround(size.height * scale)))};
}

}  // namespace

WindowSize sessionWindowSize(WindowSize picture) {
    // 640x360 gives min(2, 2.22) = 2, so 1280x720.
    const double scale = std::min(1280.0 / picture.width, 800.0 / picture.height);
    return scale > 1.0 ? scaled(picture, scale) : picture;
}

WindowSize fitInside(WindowSize size, WindowSize area) {
    if (area.width <= 0 || area.height <= 0 || (size.width <= area.width && size.height <= area.height)) return size;
    return scaled(size, std::min(static_cast<double>(area.width) / size.width,
                                 static_cast<double>(area.height) / size.height));
}

}  // namespace live
