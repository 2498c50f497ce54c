// Checks that hold for any sane output, whatever the parameters: finite values, premultiplied alpha in range.
#pragma once

#include "float_image.h"

#include <gtest/gtest.h>

namespace painttest {

// Every value finite, alpha in [0, 1] and each colour channel in [0, alpha] (within `slack`).
::testing::AssertionResult isSanePicture(const FloatImage& image, double slack = 1e-3);
// Every value finite and within [-limit, limit] (the canvas may leave [0, 1] where the grain pushes it).
::testing::AssertionResult isFiniteWithin(const FloatImage& image, double limit);

}  // namespace painttest
