// A 32-bit float computed the way a shader computes it, carried with a bound on how far the GPU's value may
// be from it (filtering precision, propagated through the arithmetic that follows). The value uses float
// arithmetic like GLSL; the bound is kept in double and only ever grows.
#pragma once

#include <algorithm>
#include <cmath>

namespace painttest {

struct Bounded {
    float v = 0.0f;
    double e = 0.0;

    Bounded() = default;
    Bounded(float value, double bound = 0.0) : v(value), e(bound) {}
};

inline Bounded operator+(Bounded a, Bounded b) { return {a.v + b.v, a.e + b.e}; }
inline Bounded operator-(Bounded a, Bounded b) { return {a.v - b.v, a.e + b.e}; }
inline Bounded operator-(Bounded a) { return {-a.v, a.e}; }
inline Bounded operator*(Bounded a, Bounded b) {
    return {a.v * b.v, std::fabs(a.v) * b.e + std::fabs(b.v) * a.e + a.e * b.e};
}
inline Bounded operator*(Bounded a, float k) { return {a.v * k, std::fabs(k) * a.e}; }
inline Bounded operator*(float k, Bounded a) { return a * k; }
// Only for denominators bounded away from zero, as every division of the passes is.
inline Bounded operator/(Bounded a, Bounded b) {
    const double low = std::fabs(b.v) - b.e;
    if (low <= 0.0) return {a.v / b.v, HUGE_VAL};
    return {a.v / b.v, (a.e + std::fabs(a.v / b.v) * b.e) / low};
}

inline Bounded maxOf(Bounded a, float floor) { return {std::max(a.v, floor), a.e}; }
// Clamping is 1-Lipschitz in each argument jointly.
inline Bounded clampOf(Bounded x, Bounded low, Bounded high) {
    return {std::min(std::max(x.v, low.v), high.v), std::max({x.e, low.e, high.e})};
}
// GLSL mix as its definition reads: a·(1 − k) + b·k.
inline Bounded mixOf(Bounded a, Bounded b, Bounded k) { return a * (Bounded(1.0f) - k) + b * k; }
// GLSL smoothstep; its steepest slope is 1.5 / (edge1 − edge0), and it never moves by more than 1.
inline Bounded smoothstepOf(float edge0, float edge1, Bounded x) {
    float t = (x.v - edge0) / (edge1 - edge0);
    t = std::min(std::max(t, 0.0f), 1.0f);
    return {t * t * (3.0f - 2.0f * t), std::min(1.0, 1.5 / double(edge1 - edge0) * x.e)};
}
// |length(a) − length(a')| ≤ length(a − a').
inline Bounded lengthOf(Bounded x, Bounded y) {
    return {std::sqrt(x.v * x.v + y.v * y.v), std::sqrt(x.e * x.e + y.e * y.e)};
}

}  // namespace painttest
