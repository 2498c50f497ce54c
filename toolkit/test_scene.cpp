/*
 * Paints the built-in test picture for one moment: four discs on Lissajous paths, a bar turning
 * about the centre and a scrolling checker strip, over a slowly shifting two-hue diagonal
 * gradient. Each pixel starts from that gradient darkened to 55%, then each shape is blended over
 * it by its edge coverage, and the strip overwrites whatever lies beneath it. Every value comes
 * from `seconds`, width and height alone, so the same time gives the same bytes.
 */
#include "toolkit/test_scene.h"

#include <algorithm>
#include <cmath>

namespace toolkit {
namespace {

constexpr double kPi = 3.14159265358979323846;

struct Colour {
    float r, g, b;
};

// Three cosines a third of a turn apart give a saturated colour on a wheel: turns 0 gives r = 1, g
// = b = 0.25, and adding 1 gives the same colour again, so the drifts below wrap round.
Colour hue(double turns) {
    const auto channel = [&](double offset) {
        return static_cast<float>(0.5 + 0.5 * std::cos(2.0 * kPi * (turns + offset)));
    };
    return {channel(0.0), channel(-1.0 / 3.0), channel(1.0 / 3.0)};
}

// Linear blend: t = 0 gives a, t = 1 gives b.
Colour mix(Colour a, Colour b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// Coverage of an edge at signed distance `d` pixels: a one-pixel ramp, so shapes have clean contours for the
// effect to find without aliasing crawl.
float coverage(float d) { return std::clamp(0.5f - d, 0.0f, 1.0f); }

struct Disc {
    float x, y, radius;
    Colour colour;
};

}  // namespace

// Rows of four bytes per pixel; the vector is resized but not cleared, since every byte is written
// below.
void paintTestScene(double seconds, int width, int height, std::vector<uint8_t>& rgba) {
    rgba.resize(static_cast<size_t>(width) * height * 4);
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    // The shorter side: sizes scale with it, so shapes keep their proportions at any aspect ratio.
    const float unit = std::min(w, h);
    const double t = seconds;

    // Discs on slow Lissajous paths, each with its own hue drift.
    Disc discs[4];
    for (int i = 0; i < 4; ++i) {
        const double phase = i * 1.7;
        // Each disc's speed is scaled by 1 + 0.2·i (1 + 0.15·i vertically) and its phase by 1.7·i,
        // so the four never move in step; centres stay within 0.5 ± 0.36 of the width and 0.5 ±
        // 0.32 of the height.
        discs[i].x = static_cast<float>(w * (0.5 + 0.36 * std::sin(0.9 * t * (1 + 0.2 * i) + phase)));
        discs[i].y = static_cast<float>(h * (0.5 + 0.32 * std::cos(0.7 * t * (1 + 0.15 * i) + 2.0 * phase)));
        // Radii of 9%, 12%, 15% and 18% of the shorter side.
        discs[i].radius = unit * (0.09f + 0.03f * static_cast<float>(i));
        discs[i].colour = hue(0.13 * t + 0.25 * i);
    }
    // A bar turning about the centre.
    const float angle = static_cast<float>(0.6 * t);
    const float barCos = std::cos(angle);
    const float barSin = std::sin(angle);
    const float barHalfLength = 0.42f * unit;
    const float barHalfWidth = 0.035f * unit;
    const Colour barColour = {0.97f, 0.95f, 0.9f};
    // A checker strip scrolling along the bottom edge.
    const float stripTop = h * 0.12f;
    // A fourteenth of the shorter side, but never under 4 pixels.
    const float cell = std::max(4.0f, unit / 14.0f);
    // Wrapped every two cells, one dark-and-light period, so the offset stays small however large
    // t grows; at 1920x1080 the strip moves 0.25 × 1080 = 270 pixels a second.
    const float scroll = static_cast<float>(std::fmod(t * unit * 0.25, 2.0 * cell));
    const Colour backgroundA = hue(0.05 * t);
    const Colour backgroundB = hue(0.05 * t + 0.45);

    for (int row = 0; row < height; ++row) {
        // GL order: the first row in memory is the bottom of the picture, and y grows upwards.
        const float y = static_cast<float>(row) + 0.5f;
        uint8_t* out = &rgba[static_cast<size_t>(row) * width * 4];
        for (int column = 0; column < width; ++column) {
            const float x = static_cast<float>(column) + 0.5f;
            // 0 at the bottom-left corner, 1 at the top-right.
            const float diagonal = (x / w + y / h) * 0.5f;
            Colour c = mix(backgroundA, backgroundB, diagonal);
            c = {c.r * 0.55f, c.g * 0.55f, c.b * 0.55f};
            for (const Disc& disc : discs) {
                const float dx = x - disc.x;
                const float dy = y - disc.y;
                // Distance from the disc's edge, negative inside: a pixel centre half a pixel or
                // more inside is fully covered.
                const float a = coverage(std::sqrt(dx * dx + dy * dy) - disc.radius);
                if (a > 0.0f) c = mix(c, disc.colour, a);
            }
            const float cx = x - w * 0.5f;
            const float cy = y - h * 0.5f;
            // The pixel is rotated into the bar's frame; the larger of the two overshoots is the
            // distance to the rectangle, negative inside, and gets the same one-pixel ramp as the
            // discs.
            const float along = std::fabs(cx * barCos + cy * barSin) - barHalfLength;
            const float across = std::fabs(-cx * barSin + cy * barCos) - barHalfWidth;
            const float bar = coverage(std::max(along, across));
            if (bar > 0.0f) c = mix(c, barColour, bar);
            // stripTop is 12% of the height above the bottom row, since y grows upwards.
            if (y < stripTop) {
                // The strip is opaque: it replaces the shapes instead of blending with them.
                const int checker = (static_cast<int>((x + scroll) / cell) + static_cast<int>(y / cell)) & 1;
                c = checker ? Colour{0.08f, 0.08f, 0.1f} : Colour{0.92f, 0.9f, 0.85f};
            }
            // Rounded to the nearest of 256 levels, so 0.5 becomes lround(127.5) = 128.
            out[column * 4 + 0] = static_cast<uint8_t>(std::lround(std::clamp(c.r, 0.0f, 1.0f) * 255.0f));
            out[column * 4 + 1] = static_cast<uint8_t>(std::lround(std::clamp(c.g, 0.0f, 1.0f) * 255.0f));
            out[column * 4 + 2] = static_cast<uint8_t>(std::lround(std::clamp(c.b, 0.0f, 1.0f) * 255.0f));
            out[column * 4 + 3] = 255;
        }
    }
}

}  // namespace toolkit
