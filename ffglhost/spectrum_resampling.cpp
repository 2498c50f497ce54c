/*
 * Fits a spectrum to any buffer size by giving each output element a proportional range of bins
 * and taking that range's maximum.
 */
#include "ffglhost/spectrum_resampling.h"

#include <algorithm>

namespace ffglhost {

void resampleSpectrum(const float* bins, size_t binCount, float* out, size_t count) {
    if (count == 0) return;
    if (binCount == 0) {
        std::fill(out, out + count, 0.0f);
        return;
    }
    for (size_t element = 0; element < count; ++element) {
        const size_t first = element * binCount / count;
        // When there are more elements than bins the range would be empty, so it is widened to one
        // bin. For example, 2 bins into 4 elements gives bins 0, 0, 1, 1.
        const size_t end = std::max(first + 1, (element + 1) * binCount / count);
        out[element] = *std::max_element(bins + first, bins + end);
    }
}

}  // namespace ffglhost
