// Reduces the host's magnitude spectrum to three levels and 32 logarithmic bands, each 0..1.
#pragma once

#include "ffgl/relaxed_float.h"
#include "framework/frame_context.h"

#include <cstddef>

namespace fx {

constexpr size_t kSpectrumSize = 2048;

// `elements` holds kSpectrumSize values, bin 0 (the constant component) first.
void analyseSpectrum(const ffgl::RelaxedFloat* elements, FrameContext& frame);

} // namespace fx
