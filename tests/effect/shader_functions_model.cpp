#include "shader_functions_model.h"

#include <algorithm>
#include <cmath>

namespace painttest {

float fract(float x) { return x - std::floor(x); }

Bounded h21(Vec2 p) {
    const float qx = fract(p.x * 0.1031f);
    const float qy = fract(p.y * 0.1031f);
    const float qz = fract(p.x * 0.1031f);
    const float a = qy + 33.33f, b = qz + 33.33f, c = qx + 33.33f;
    // Products of two floats are exact in double, so `exact` is the true dot product up to one rounding.
    const double exact = double(qx) * a + double(qy) * b + double(qz) * c;
    const double reach = 3.0 * std::ldexp(std::fabs(double(qx) * a) + std::fabs(double(qy) * b) +
                                              std::fabs(double(qz) * c), -24);
    // One float of margin on each side for the rounding of the range's ends.
    const float first = std::nextafter(float(exact - reach), -HUGE_VALF);
    const float last = std::nextafter(float(exact + reach), HUGE_VALF);
    float lowest = 1.0f, highest = 0.0f;
    const float firstWhole = std::floor(((qx + first) + (qy + first)) * (qz + first));
    bool wraps = false;
    for (float d = first; d <= last; d = std::nextafter(d, HUGE_VALF)) {
        const float product = ((qx + d) + (qy + d)) * (qz + d);
        const float whole = std::floor(product);
        wraps = wraps || whole != firstWhole;
        const float h = product - whole;
        lowest = std::min(lowest, h);
        highest = std::max(highest, h);
    }
    if (wraps) return Bounded(0.5f, 0.5);
    return Bounded(0.5f * (lowest + highest), 0.5 * (double(highest) - lowest));
}

namespace {

// The fade curve and the mixes are a handful of roundings the compiler may order its own way.
constexpr double kNoiseArithmeticSlop = 1e-6;

}  // namespace

Bounded vnoise(Vec2 p) {
    const Vec2 i{std::floor(p.x), std::floor(p.y)};
    Vec2 f{fract(p.x), fract(p.y)};
    f.x = f.x * f.x * (3.0f - 2.0f * f.x);
    f.y = f.y * f.y * (3.0f - 2.0f * f.y);
    const Bounded bottom = mixOf(h21(i), h21({i.x + 1.0f, i.y}), Bounded(f.x));
    const Bounded top = mixOf(h21({i.x, i.y + 1.0f}), h21({i.x + 1.0f, i.y + 1.0f}), Bounded(f.x));
    const Bounded n = mixOf(bottom, top, Bounded(f.y));
    return Bounded(n.v, n.e + kNoiseArithmeticSlop);
}

Bounded fbm(Vec2 p) {
    float a = 0.5f;
    Bounded s(0.0f);
    for (int octave = 0; octave < 4; ++octave) {
        s = s + vnoise(p) * a;
        p = {p.x * 2.03f + 17.1f, p.y * 2.03f + 17.1f};
        a *= 0.5f;
    }
    return s;
}

}  // namespace painttest
