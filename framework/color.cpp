/*
 * Converts a packed 0xRRGGBB colour into hue, saturation and brightness, each 0..1. Bits above the
 * low 24 are ignored.
 */
#include "framework/fx_plugin.h"

#include <algorithm>
#include <cmath>

namespace fx {

void rgbToHsv(uint32_t rgb, float& hue, float& saturation, float& brightness)
{
    const float r = static_cast<float>((rgb >> 16) & 0xFF) / 255.0f;
    const float g = static_cast<float>((rgb >> 8) & 0xFF) / 255.0f;
    const float b = static_cast<float>(rgb & 0xFF) / 255.0f;
    const float max = std::max({r, g, b});
    const float min = std::min({r, g, b});
    const float d = max - min;
    hue = 0.0f;
    // Grey, where max equals min, keeps hue 0, and black also gets saturation 0.
    if (d > 1e-6f) {
        if (max == r)
            hue = std::fmod((g - b) / d, 6.0f) / 6.0f;
        else if (max == g)
            hue = ((b - r) / d + 2.0f) / 6.0f;
        else
            hue = ((r - g) / d + 4.0f) / 6.0f;
        // Red-dominant colours can come out negative through fmod. For example, r=1, g=0, b=0.5
        // gives -0.5/6, which is wrapped to 11/12.
        if (hue < 0.0f)
            hue += 1.0f;
    }
    saturation = max > 1e-6f ? d / max : 0.0f;
    brightness = max;
}

} // namespace fx
