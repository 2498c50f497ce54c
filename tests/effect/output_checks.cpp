/*
 * Whole-image sanity checks that stop at the first offending value and report its position and
 * value.
 */
#include "output_checks.h"

#include <cmath>

namespace painttest {

::testing::AssertionResult isSanePicture(const FloatImage& image, double slack) {
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const double alpha = image.at(x, y, 3);
            for (int c = 0; c < 4; ++c) {
                const double value = image.at(x, y, c);
                // Colour channels are bounded by the texel's own alpha, alpha by 1: with alpha 0.5
                // and slack 1e-3, red 0.5009 passes and 0.502 fails, and a NaN fails through
                // isfinite.
                const double high = c == 3 ? 1.0 : alpha;
                if (!std::isfinite(value) || value < -slack || value > high + slack)
                    return ::testing::AssertionFailure() << "(" << x << ", " << y << ") channel " << c << " is "
                                                         << value << " with alpha " << alpha;
            }
        }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult isFiniteWithin(const FloatImage& image, double limit) {
    for (size_t i = 0; i < image.rgba.size(); ++i)
        if (!std::isfinite(image.rgba[i]) || std::fabs(image.rgba[i]) > limit)
            return ::testing::AssertionFailure() << "value " << i << " is " << image.rgba[i];
    return ::testing::AssertionSuccess();
}

}  // namespace painttest
