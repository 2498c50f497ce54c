// The canvas is GL_RGBA16F: every value the flow pass writes is rounded to a half float. How is the
// implementation's choice: llvmpipe truncates towards zero (measured: 0.875 of a step above a half value
// stores that value), GPUs commonly round to nearest. The model can bracket the stored value either way.
#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

namespace painttest {

enum class HalfRounding { ToNearestEven, TowardZero };

// `x` rounded to a half float (10 stored mantissa bits, exponents down to -14, subnormals below), returned as
// a float, which holds every half value exactly.
inline float roundToHalf(double x, HalfRounding mode = HalfRounding::ToNearestEven) {
    if (std::isnan(x)) return std::numeric_limits<float>::quiet_NaN();
    const double magnitude = std::fabs(x);
    if (magnitude >= 65520.0 && mode == HalfRounding::ToNearestEven)
        return static_cast<float>(std::copysign(HUGE_VAL, x));
    if (magnitude >= 65504.0 && mode == HalfRounding::TowardZero) return static_cast<float>(std::copysign(65504.0, x));
    int exponent = 0;
    std::frexp(magnitude, &exponent);  // magnitude = m * 2^exponent, m in [0.5, 1)
    const int binade = std::max(exponent - 1, -14);
    const double ulp = std::ldexp(1.0, binade - 10);
    const double steps = magnitude / ulp;
    // nearbyint follows the default rounding mode: to nearest, ties to even.
    const double rounded = (mode == HalfRounding::ToNearestEven ? std::nearbyint(steps) : std::floor(steps)) * ulp;
    return static_cast<float>(std::copysign(rounded, x));
}

}  // namespace painttest
