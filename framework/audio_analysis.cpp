#include "framework/audio_analysis.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace fx {
namespace {

constexpr int kBandCount = 32;
constexpr double kBandTop = 900.0;  // bands read bins below this one

// Band edges come from floor(): the power must be exact where the true value is whole, which a
// library pow only promises on some platforms. 900^(k/32) is whole only for k = 0, 16, 32.
double bandEdge(int k)
{
    if (k == 0)
        return 1.0;
    if (k == 16)
        return std::sqrt(kBandTop);
    if (k == 32)
        return kBandTop;
    return std::pow(kBandTop, static_cast<double>(k) / 32.0);
}

float bandGain(int band)  // 2 · 4^((j−1)/31) in 32-bit float, exact at both ends
{
    const float exponent = static_cast<float>(band - 1) / 31.0f;
    const float power = band == 1 ? 1.0f : band == kBandCount ? 4.0f : std::pow(4.0f, exponent);
    return 2.0f * power;
}

struct Band {
    int lo;
    int hi;  // exclusive
    float gain;
};

std::array<Band, kBandCount> makeBands()
{
    std::array<Band, kBandCount> bands{};
    for (int j = 1; j <= kBandCount; ++j) {
        const int lo = static_cast<int>(std::floor(bandEdge(j - 1)));
        int hi = static_cast<int>(std::floor(bandEdge(j)));
        if (hi < lo + 1)
            hi = lo + 1;
        bands[j - 1] = Band{lo, hi, bandGain(j)};
    }
    return bands;
}

const std::array<Band, kBandCount>& bands()
{
    static const std::array<Band, kBandCount> table = makeBands();
    return table;
}

float meanMagnitude(const ffgl::RelaxedFloat* elements, int first, int last)
{
    double sum = 0.0;
    for (int k = first; k <= last; ++k) {
        // A NaN or an infinity from the host counts as silence, not as a level that stays NaN or 1.
        const double magnitude = std::fabs(static_cast<double>(elements[k].load()));
        if (std::isfinite(magnitude))
            sum += magnitude;
    }
    return static_cast<float>(sum / static_cast<double>(last - first + 1));
}

float level(float mean, float gain) { return std::min(mean * gain, 1.0f); }

} // namespace

void analyseSpectrum(const ffgl::RelaxedFloat* elements, FrameContext& frame)
{
    frame.audioLow = level(meanMagnitude(elements, 1, 11), 2.0f);
    frame.audioMid = level(meanMagnitude(elements, 12, 119), 4.0f);
    frame.audioHigh = level(meanMagnitude(elements, 120, 699), 8.0f);
    for (int j = 0; j < kBandCount; ++j) {
        const Band& band = bands()[j];
        frame.audioBands[j] = band.lo < band.hi ? level(meanMagnitude(elements, band.lo, band.hi - 1), band.gain) : 0.0f;
    }
    frame.audioValid = true;
}

} // namespace fx
