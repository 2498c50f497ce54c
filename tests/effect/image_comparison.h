// Comparing what the GPU produced with the CPU model, value by value, within the model's bounds.
#pragma once

#include "flow_pass_model.h"

#include <gtest/gtest.h>

namespace painttest {

// Allowance for 32-bit arithmetic done in another order (dot products, mix) than the model's: a few ulps of
// the values near 1 the passes work with, far below a half-float step of the canvas at those values.
constexpr double kArithmeticSlop = 4e-6;

// A canvas read back. From GL_RGBA32F each value must lie within the model's bound (plus kArithmeticSlop) of
// the model's own; from GL_RGBA16F it may also be what rounding to a half float, to nearest or towards zero,
// gives for some value within that bound.
::testing::AssertionResult canvasMatchesModel(const FloatImage& gpu, const ModelImage& model);

// Output read back from a 32-bit float framebuffer: within the model's bound plus kArithmeticSlop.
::testing::AssertionResult outputMatchesModel(const FloatImage& gpu, const ModelImage& model);

// Nothing moved: every value is as it was to within kArithmeticSlop. A lookup on a texel centre returns the
// texel only to within a float rounding (the interpolated coordinate is not exactly on the centre); a
// half-float canvas rounds that back to the texel, and where half-float stores truncate (llvmpipe) the
// canvas is 32-bit float, so not even one half-float step may be lost.
::testing::AssertionResult paintStaysPut(const FloatImage& before, const FloatImage& after);

// The largest |gpu − model| over all values, for checks that a case moved anything at all.
double largestDifference(const FloatImage& a, const FloatImage& b);

}  // namespace painttest
