// What the look pass draws into the host's viewport, computed on the CPU from the canvas, the input and the
// pass's uniforms, with a bound per value for filtering precision.
#pragma once

#include "flow_pass_model.h"

namespace painttest {

// The viewport is `viewportWidth` × `viewportHeight`; every input lookup must land on a texel centre.
ModelImage modelLookPass(const FloatImage& canvas, const FloatImage& input, const LookUniforms& u, int viewportWidth,
                         int viewportHeight);

}  // namespace painttest
