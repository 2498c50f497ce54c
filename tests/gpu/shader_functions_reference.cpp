/*
 * CPU versions in 32-bit float of the shader hash, noise and colour helpers, serving as the
 * reference that GPU results are compared against. Each hash scales its input by small constants,
 * keeps the fractional parts, mixes them through stir and ends in one fract of a product, so its
 * output lies in [0, 1). Value noise smooths the fraction of the point and bilinearly mixes h21 at
 * the four corners of its lattice cell; the periodic form wraps the two column indices with a
 * floor-based mod. The fbm and pfbm sums add octaves of these noises at halving amplitudes.
 */
#include "shader_functions_reference.h"

#include <algorithm>
#include <cmath>

namespace reference {
namespace {

float clamp01(float x) { return std::min(std::max(x, 0.0f), 1.0f); }
float mix(float a, float b, float t) { return a * (1.0f - t) + b * t; }
// The smoothstep cubic 3f² - 2f³; it keeps 0, 0.5 and 1 exact, for example 0.5 * 0.5 * (3 - 1) =
// 0.5.
float smooth(float f) { return f * f * (3.0f - 2.0f * f); }

// The common middle step of the vector hashes: q + dot(q, q.yzx + 33.33).
Vec3 stir(Vec3 q) {
    // q.yzx is (y, z, x), so d pairs x with y, y with z and z with x, and the same d is added to
    // all three components.
    const float d = q.x * (q.y + 33.33f) + q.y * (q.z + 33.33f) + q.z * (q.x + 33.33f);
    return {q.x + d, q.y + d, q.z + d};
}

// Value noise from the four lattice corners, columns x0 and x1, rows y0 and y0 + 1.
float cornerNoise(float x0, float x1, float y0, Vec2 f) {
    // f.x mixes along each row first, then f.y mixes the two row results.
    return mix(mix(h21({x0, y0}), h21({x1, y0}), f.x), mix(h21({x0, y0 + 1.0f}), h21({x1, y0 + 1.0f}), f.x), f.y);
}

}  // namespace

float fract(float x) { return x - std::floor(x); }
// Floor-based, so the result takes the sign of y: mod(-1, 4) = -1 - 4 * floor(-0.25) = 3, a column
// in [0, 4).
float mod(float x, float y) { return x - y * std::floor(x / y); }

float h11(float p) {
    p = fract(p * 0.1031f);
    p = p * (p + 33.33f);
    p = p * (p + p);
    return fract(p);
}

float h21(Vec2 p) {
    // The third component reuses p.x with the first scale, so q.x and q.z start equal.
    const Vec3 q = stir({fract(p.x * 0.1031f), fract(p.y * 0.1031f), fract(p.x * 0.1031f)});
    return fract((q.x + q.y) * q.z);
}

Vec2 h22(Vec2 p) {
    const Vec3 q = stir({fract(p.x * 0.1031f), fract(p.y * 0.1030f), fract(p.x * 0.0973f)});
    return {fract((q.x + q.y) * q.z), fract((q.x + q.z) * q.y)};
}

Vec3 h31(float p) {
    const Vec3 q = stir({fract(p * 0.1031f), fract(p * 0.1030f), fract(p * 0.0973f)});
    return {fract((q.x + q.y) * q.z), fract((q.x + q.z) * q.y), fract((q.y + q.z) * q.x)};
}

float vnoise(Vec2 p) {
    const Vec2 i = {std::floor(p.x), std::floor(p.y)};
    const Vec2 f = {smooth(fract(p.x)), smooth(fract(p.y))};
    // For p = (2.5, -1) the cell is i = (2, -1) and the weights are f = (0.5, 0).
    return cornerNoise(i.x, i.x + 1.0f, i.y, f);
}

float pnoise(Vec2 p, float period) {
    const Vec2 i = {std::floor(p.x), std::floor(p.y)};
    const Vec2 f = {smooth(fract(p.x)), smooth(fract(p.y))};
    // Only columns wrap; rows use y0 as is, so the noise repeats along x alone.
    return cornerNoise(mod(i.x, period), mod(i.x + 1.0f, period), i.y, f);
}

float fbm(Vec2 p) {
    float amplitude = 0.5f;
    float sum = 0.0f;
    // Four octaves at 0.5, 0.25, 0.125 and 0.0625 sum to 15/16, and every vnoise is below 1, so
    // fbm stays below 15/16.
    for (int octave = 0; octave < 4; ++octave) {
        sum += amplitude * vnoise(p);
        p = {p.x * 2.03f + 17.1f, p.y * 2.03f + 17.1f};
        amplitude *= 0.5f;
    }
    return sum;
}

float pfbm(Vec2 p, float period) {
    float amplitude = 0.5f;
    float sum = 0.0f;
    for (int octave = 0; octave < 3; ++octave) {
        sum += amplitude * pnoise(p, period);
        // Doubling p and period together keeps every octave periodic in the caller's period: x + P
        // maps to 2x + 2P, one full period of the doubled octave.
        p = {p.x * 2.0f, p.y * 2.0f};
        period *= 2.0f;
        amplitude *= 0.5f;
    }
    return sum;
}

Vec3 hsv2rgb(Vec3 c) {
    const float offsets[3] = {0.0f, 2.0f / 3.0f, 1.0f / 3.0f};
    float rgb[3];
    for (int channel = 0; channel < 3; ++channel) {
        // For hue 0 the red offset gives |0 * 6 - 3| = 3, so red is full value; green, offset 2/3,
        // gives |4 - 3| = 1, so green is v * (1 - s).
        const float k = std::fabs(fract(c.x + offsets[channel]) * 6.0f - 3.0f);
        rgb[channel] = c.z * mix(1.0f, clamp01(k - 1.0f), c.y);
    }
    return {rgb[0], rgb[1], rgb[2]};
}

// The weights sum to exactly 1, so white gives luma 1.
float luma(Vec3 c) { return c.x * 0.299f + c.y * 0.587f + c.z * 0.114f; }

// A one-unit linear ramp centred on the edge: edge - 0.5 gives 0, edge gives 0.5, edge + 0.5 gives
// 1.
float aastep(float edge, float x) { return clamp01((x - edge) + 0.5f); }

// The nearer of the two edges decides; when hi < lo the minimum is at most (hi - lo) / 2, so lo =
// 1 and hi = -1 give at most -0.5 before clamping, which clamps to 0.
float band(float x, float lo, float hi) { return clamp01(std::min(x - lo, hi - x) + 0.5f); }

}  // namespace reference
