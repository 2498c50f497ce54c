// Fitting an analysed spectrum to the size of a plug-in's FFT buffer.
#pragma once

#include <cstddef>

namespace ffglhost {

// Fills `out` (`count` elements) from `bins` (`binCount` magnitudes spanning 0 to half the sample rate) so that
// the buffer spans the same 0 to half the sample rate whatever its size: each element takes the strongest of
// the bins it covers, so a tone reads its level in whichever element holds its frequency. A buffer as large
// as the spectrum gets it unchanged; a larger one repeats bins.
void resampleSpectrum(const float* bins, size_t binCount, float* out, size_t count);

}  // namespace ffglhost
