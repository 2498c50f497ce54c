// Comparing what the GPU produced with the CPU model, value by value, within the model's bounds.
#pragma once

#include "flow_pass_model.h"

#include <gtest/gtest.h>

namespace painttest {

// Allowance for 32-bit arithmetic done in another order (dot products, mix) than the model's: a few ulps of
// the values near 1 the passes work with, far below a half-float step of the canvas at those values.
constexpr double kArithmeticSlop = 4e-6;

// A canvas read back from GL_RGBA16F. Each stored value must be what rounding to a half float, to nearest or
// towards zero, gives for some value within the model's bound (plus kArithmeticSlop) of the model's own.
::testing::AssertionResult canvasMatchesModel(const FloatImage& gpu, const ModelImage& model);

// Output read back from a 32-bit float framebuffer: within the model's bound plus kArithmeticSlop.
::testing::AssertionResult outputMatchesModel(const FloatImage& gpu, const ModelImage& model);

// Nothing moved: every value is as it was, or one half-float step nearer zero. A lookup on a texel centre
// returns the texel only to within a float rounding (the interpolated coordinate is not exactly on the
// centre), and a store that truncates, as llvmpipe's does, then loses that step.
::testing::AssertionResult paintStaysPut(const FloatImage& before, const FloatImage& after);

// The largest |gpu − model| over all values, for checks that a case moved anything at all.
double largestDifference(const FloatImage& a, const FloatImage& b);

}  // namespace painttest
