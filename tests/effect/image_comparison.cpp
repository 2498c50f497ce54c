/*
 * Compares read-back images with the CPU model, or with each other, value by value. A shared
 * template walks every texel and channel of the interleaved RGBA buffers. For each value it asks a
 * caller-supplied predicate whether the GPU value is acceptable, given the model value and the
 * model's bound widened by kArithmeticSlop, and it counts the failures. The canvas check also
 * accepts what half-float rounding of the bound's ends could store; the output, stay-put and
 * difference helpers use a plain absolute difference.
 */
#include "image_comparison.h"

#include "half_float.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace painttest {
namespace {

const char kChannels[] = "rgba";

template <typename Accepts>
::testing::AssertionResult compare(const FloatImage& gpu, const ModelImage& model, Accepts accepts) {
    // A size mismatch fails at once, before any indexing; after this, the model's buffers are
    // indexed with the GPU image's dimensions.
    if (gpu.width != model.value.width || gpu.height != model.value.height)
        return ::testing::AssertionFailure() << "GPU image is " << gpu.width << "x" << gpu.height << ", model "
                                             << model.value.width << "x" << model.value.height;
    std::ostringstream report;
    int failures = 0;
    for (int y = 0; y < gpu.height; ++y)
        for (int x = 0; x < gpu.width; ++x)
            for (int c = 0; c < 4; ++c) {
                // Interleaved RGBA index: for x = 2, y = 1 in a 48-wide image, channel b (c = 2)
                // is (1·48 + 2)·4 + 2 = 202.
                const size_t at = (size_t(y) * size_t(gpu.width) + size_t(x)) * 4 + size_t(c);
                const float got = gpu.rgba[at];
                const float expected = model.value.rgba[at];
                const double bound = model.bound[at] + kArithmeticSlop;
                if (accepts(got, expected, bound)) continue;
                // Every failure is counted, but only the first eight are written out, so a
                // wholesale mismatch still gives a short message.
                if (++failures <= 8)
                    report << "\n  (" << x << ", " << y << ")." << kChannels[c] << ": GPU " << got << ", model "
                           << expected << " ± " << bound;
            }
    if (failures == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << failures << " of " << gpu.rgba.size() << " values outside the model"
                                         << report.str();
}

}  // namespace

::testing::AssertionResult canvasMatchesModel(const FloatImage& gpu, const ModelImage& model) {
    return compare(gpu, model, [](float got, float expected, double bound) {
        if (std::fabs(double(got) - expected) <= bound) return true;  // a 32-bit float canvas
        const double low = double(expected) - bound;
        const double high = double(expected) + bound;
        // Either rounding mode may have stored the value, so the range runs from the lower of the
        // two roundings of the low end to the higher of the two roundings of the high end; min and
        // max cover negative ends, where towards zero rounds up.
        const float lowest = std::min(roundToHalf(low), roundToHalf(low, HalfRounding::TowardZero));
        const float highest = std::max(roundToHalf(high), roundToHalf(high, HalfRounding::TowardZero));
        return got >= lowest && got <= highest;
    });
}

::testing::AssertionResult outputMatchesModel(const FloatImage& gpu, const ModelImage& model) {
    return compare(gpu, model,
                   [](float got, float expected, double bound) { return std::fabs(double(got) - expected) <= bound; });
}

::testing::AssertionResult paintStaysPut(const FloatImage& before, const FloatImage& after) {
    int moved = 0;
    std::ostringstream report;
    // Only the common prefix of the two buffers is compared, so a shorter image is checked only as
    // far as it goes.
    for (size_t i = 0; i < before.rgba.size() && i < after.rgba.size(); ++i) {
        const float was = before.rgba[i];
        const float now = after.rgba[i];
        if (std::fabs(double(now) - double(was)) <= kArithmeticSlop) continue;
        if (++moved <= 8) report << "\n  value " << i << ": " << was << " became " << now;
    }
    if (moved == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << moved << " values moved" << report.str();
}

// The same common-prefix rule as paintStaysPut applies; empty images give 0.
double largestDifference(const FloatImage& a, const FloatImage& b) {
    double largest = 0.0;
    for (size_t i = 0; i < a.rgba.size() && i < b.rgba.size(); ++i)
        largest = std::max(largest, std::fabs(double(a.rgba[i]) - double(b.rgba[i])));
    return largest;
}

}  // namespace painttest
