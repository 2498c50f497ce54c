// What the flow pass writes into the next canvas, computed on the CPU from the current canvas, the input and
// the pass's uniforms, with a bound per value on how far an exact GPU may differ before the half-float store.
#pragma once

#include "float_image.h"
#include "pass_uniforms.h"

#include <vector>

namespace painttest {

struct ModelImage {
    FloatImage value;           // before any rounding to the canvas format
    std::vector<double> bound;  // per value, same layout as value.rgba
};

// The contour term of the refresh rate needs screen-space derivatives, which the model cannot reproduce;
// it therefore requires `detailKeep` 0 (throws std::logic_error otherwise). Every input lookup must land on
// a texel centre (see sampleCentre).
ModelImage modelFlowPass(const FloatImage& canvas, const FloatImage& input, const FlowUniforms& u);

}  // namespace painttest
