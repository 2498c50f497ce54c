// The spectrum reduction: three broad levels and 32 logarithmic bands from 2048 magnitudes.
#include "framework/audio_analysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kBands = 32;

struct BandRange {
    int lo;
    int hi;  // exclusive
};

// Band edges floor(900^(k/32)), derived here from the definition with long double powers. Only
// k = 0, 16 and 32 give whole numbers (1, 30, 900); every other power is more than 0.08 away from
// one, so snapping to a whole number within 1e-9 tells the exact cases apart.
std::array<BandRange, kBands> derivedBands()
{
    auto edge = [](int k) {
        const long double power = std::pow(900.0L, static_cast<long double>(k) / 32.0L);
        const long double whole = std::round(power);
        return static_cast<int>(std::fabs(power - whole) < 1e-9L ? whole : std::floor(power));
    };
    std::array<BandRange, kBands> bands{};
    for (int j = 1; j <= kBands; ++j) {
        const int lo = edge(j - 1);
        bands[static_cast<size_t>(j - 1)] = BandRange{lo, std::max(edge(j), lo + 1)};
    }
    return bands;
}

// 2 · 4^((j − 1) / 31); the level is computed in 32-bit floats, so the comparison allows a few ulps.
float bandGain(int j) { return static_cast<float>(2.0L * std::pow(4.0L, static_cast<long double>(j - 1) / 31.0L)); }

struct Levels {
    float low = 0, mid = 0, high = 0;
    std::array<float, kBands> bands{};
};

// The expected outcome, written from the rules: mean of magnitudes in double, then to float, then
// times the gain in float, limited to 1.
Levels expectedLevels(const std::vector<float>& spectrum)
{
    auto mean = [&spectrum](int first, int last) {
        double sum = 0.0;
        for (int k = first; k <= last; ++k)
            sum += std::fabs(static_cast<double>(spectrum[static_cast<size_t>(k)]));
        return static_cast<float>(sum / (last - first + 1));
    };
    Levels l;
    l.low = std::min(mean(1, 11) * 2.0f, 1.0f);
    l.mid = std::min(mean(12, 119) * 4.0f, 1.0f);
    l.high = std::min(mean(120, 699) * 8.0f, 1.0f);
    const auto bands = derivedBands();
    for (int j = 1; j <= kBands; ++j) {
        const BandRange& b = bands[static_cast<size_t>(j - 1)];
        l.bands[static_cast<size_t>(j - 1)] = std::min(mean(b.lo, b.hi - 1) * bandGain(j), 1.0f);
    }
    return l;
}

fx::FrameContext analyse(const std::vector<float>& spectrum)
{
    std::vector<ffgl::RelaxedFloat> elements(fx::kSpectrumSize);
    for (size_t k = 0; k < elements.size(); ++k)
        elements[k] = spectrum[k];
    fx::FrameContext frame{};
    fx::analyseSpectrum(elements.data(), frame);
    return frame;
}

void expectLevels(const fx::FrameContext& frame, const Levels& want)
{
    EXPECT_TRUE(frame.audioValid);
    EXPECT_FLOAT_EQ(frame.audioLow, want.low);
    EXPECT_FLOAT_EQ(frame.audioMid, want.mid);
    EXPECT_FLOAT_EQ(frame.audioHigh, want.high);
    for (int j = 0; j < kBands; ++j)
        EXPECT_FLOAT_EQ(frame.audioBands[j], want.bands[static_cast<size_t>(j)]) << "band " << j + 1;
}

std::vector<float> silence() { return std::vector<float>(fx::kSpectrumSize, 0.0f); }

TEST(AudioBands, DerivedEdgesMatchTheTellingBands)
{
    // Edges checked once against exact integer arithmetic (largest n with n^32 <= 900^k).
    const int exact[33] = {1,  1,  1,  1,  2,   2,   3,   4,   5,   6,   8,   10,  12,  15,  19,  24, 30,
                           37, 45, 56, 70, 86, 107, 132, 164, 203, 251, 310, 384, 475, 588, 727, 900};
    const auto bands = derivedBands();
    for (int j = 1; j <= kBands; ++j) {
        EXPECT_EQ(bands[static_cast<size_t>(j - 1)].lo, exact[j - 1]) << "band " << j;
        EXPECT_EQ(bands[static_cast<size_t>(j - 1)].hi, std::max(exact[j], exact[j - 1] + 1)) << "band " << j;
    }
    for (int j = 1; j <= 4; ++j)
        EXPECT_EQ(bands[static_cast<size_t>(j - 1)].lo, 1);
    EXPECT_EQ(bands[9].lo, 6);
    EXPECT_EQ(bands[9].hi, 8);
    EXPECT_EQ(bands[12].lo, 12);
    EXPECT_EQ(bands[12].hi, 15);
    EXPECT_EQ(bands[31].lo, 727);
    EXPECT_EQ(bands[31].hi, 900);
    for (int j = 7; j <= kBands; ++j)
        EXPECT_EQ(bands[static_cast<size_t>(j - 1)].lo, bands[static_cast<size_t>(j - 2)].hi) << "gap before band " << j;
    EXPECT_FLOAT_EQ(bandGain(1), 2.0f);
    EXPECT_FLOAT_EQ(bandGain(32), 8.0f);
}

// One element at a time: which levels and bands an element feeds, and with which weight, is
// exactly what the ranges and gains say. Covers every band boundary and the unused elements.
TEST(AudioBands, EachElementFeedsExactlyItsLevelAndBands)
{
    const float x = 1e-3f;  // small enough that no level reaches the limit
    for (size_t k = 0; k < fx::kSpectrumSize; ++k) {
        std::vector<float> spectrum = silence();
        spectrum[k] = (k % 2) ? x : -x;
        const fx::FrameContext frame = analyse(spectrum);
        SCOPED_TRACE("element " + std::to_string(k));
        expectLevels(frame, expectedLevels(spectrum));
        if (HasFailure())
            return;  // one element's report is enough
    }
}

TEST(AudioBands, TellingSpectra)
{
    struct Case {
        const char* label;
        std::vector<float> spectrum;
        // Literal expectations on top of the formula check.
        float low, mid, high;
        std::vector<std::pair<int, float>> bands;  // (band 1..32, level)
    };
    std::vector<float> lowHalf = silence();
    std::fill(lowHalf.begin() + 1, lowHalf.begin() + 12, 0.5f);
    std::vector<float> single = silence();
    single[1] = 0.1f;
    const std::vector<float> negative(fx::kSpectrumSize, -0.25f);
    std::vector<float> top = silence();
    std::fill(top.begin() + 727, top.begin() + 900, 0.01f);

    std::vector<std::pair<int, float>> lowHalfBands;
    for (int j = 1; j <= 12; ++j)
        lowHalfBands.emplace_back(j, 1.0f);
    for (int j = 13; j <= kBands; ++j)
        lowHalfBands.emplace_back(j, 0.0f);
    std::vector<std::pair<int, float>> silentBands;
    for (int j = 1; j <= kBands; ++j)
        silentBands.emplace_back(j, 0.0f);

    const Case cases[] = {
        {"silence", silence(), 0, 0, 0, silentBands},
        {"elements 1 to 11 at 0.5", lowHalf, 1, 0, 0, lowHalfBands},
        {"element 1 alone at 0.1", single, 2.0f * 0.1f / 11.0f, 0, 0,
         {{1, 0.2f}, {4, static_cast<float>(2.0 * std::pow(4.0, 3.0 / 31.0) * 0.1)}, {5, 0.0f}}},
        {"-0.25 everywhere", negative, 0.5f, 1, 1, {{1, 0.5f}, {32, 1.0f}}},
        {"elements 727 to 899 only: the top band, no level", top, 0, 0, 0, {{31, 0.0f}, {32, 0.08f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const fx::FrameContext frame = analyse(c.spectrum);
        expectLevels(frame, expectedLevels(c.spectrum));
        EXPECT_NEAR(frame.audioLow, c.low, 1e-6f);
        EXPECT_NEAR(frame.audioMid, c.mid, 1e-6f);
        EXPECT_NEAR(frame.audioHigh, c.high, 1e-6f);
        for (const auto& [band, level] : c.bands)
            EXPECT_NEAR(frame.audioBands[band - 1], level, 1e-6f) << "band " << band;
    }
}

TEST(AudioBands, ElementZeroAndElementsFrom900NeverMatter)
{
    std::vector<float> spectrum = silence();
    uint32_t state = 12345;  // a fixed pseudo-random spectrum, some of it loud enough to saturate
    for (size_t k = 1; k < 900; ++k) {
        state = state * 1664525u + 1013904223u;
        spectrum[k] = static_cast<float>(static_cast<int32_t>(state >> 8) % 2000 - 1000) / 1500.0f;
    }
    const fx::FrameContext plain = analyse(spectrum);
    for (float noise : {1.0f, -7.0f, 1e30f}) {
        std::vector<float> noisy = spectrum;
        noisy[0] = noise;
        std::fill(noisy.begin() + 900, noisy.end(), noise);
        const fx::FrameContext frame = analyse(noisy);
        EXPECT_EQ(frame.audioLow, plain.audioLow) << noise;
        EXPECT_EQ(frame.audioMid, plain.audioMid) << noise;
        EXPECT_EQ(frame.audioHigh, plain.audioHigh) << noise;
        for (int j = 0; j < kBands; ++j)
            EXPECT_EQ(frame.audioBands[j], plain.audioBands[j]) << "band " << j + 1 << ", noise " << noise;
    }
    expectLevels(plain, expectedLevels(spectrum));
}

} // namespace

namespace {

TEST(AudioBands, NonFiniteElementsCountAsSilence)
{
    std::vector<float> spectrum = silence();
    for (size_t k = 1; k < 900; ++k)
        spectrum[k] = 0.01f * static_cast<float>(k % 7);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // One bad element in the low level, the mid level, the high level and the top band.
    const std::pair<size_t, float> bad[] = {{5, nan}, {40, inf}, {300, -inf}, {850, -nan}};
    std::vector<float> noisy = spectrum;
    std::vector<float> zeroed = spectrum;
    for (const auto& [k, value] : bad) {
        noisy[k] = value;
        zeroed[k] = 0.0f;
    }
    const fx::FrameContext frame = analyse(noisy);
    expectLevels(frame, expectedLevels(zeroed));
    for (float level : {frame.audioLow, frame.audioMid, frame.audioHigh}) {
        EXPECT_GE(level, 0.0f);
        EXPECT_LE(level, 1.0f);
    }
    for (int j = 0; j < kBands; ++j) {
        EXPECT_GE(frame.audioBands[j], 0.0f) << "band " << j + 1;
        EXPECT_LE(frame.audioBands[j], 1.0f) << "band " << j + 1;
    }
}

} // namespace
