// A long run keeps the paint's brightness: with nothing taken from the live picture and nothing faded, the
// canvas is read and written back hundreds of times, and a store that loses a little every frame (a
// half float truncated towards zero after a lookup a hair off a texel centre) shows as paint that darkens.

#include "case_name.h"
#include "paint_fixture.h"

#include <cmath>

namespace painttest {
namespace {

using namespace morvanith;

constexpr int kPeriod = 16;
constexpr int kWidth = 6 * kPeriod, kHeight = 3 * kPeriod;
constexpr int kFrames = 600;

// Mid grey modulated by ±8 levels in a grid of smooth bumps, whole periods across the picture: texture for
// the flow to move, with a mean of 128 over the picture and along each edge, so that paint the flow drags
// in from the clamped edges brings no brightness of its own. Gentle, because advection with linear
// lookups changes the mean of a sharp pattern by itself.
std::vector<uint8_t> smoothGrey() {
    constexpr double kPi = 3.14159265358979323846;
    std::vector<uint8_t> rgba(size_t(kWidth) * kHeight * 4, 255);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const double bump = std::sin(2.0 * kPi * (x + 0.5) / kPeriod) * std::sin(2.0 * kPi * (y + 0.5) / kPeriod);
            for (size_t c = 0; c < 3; ++c)
                rgba[(size_t(y) * kWidth + size_t(x)) * 4 + c] = uint8_t(std::lround(128.0 + 8.0 * bump));
        }
    return rgba;
}

// A mid-grey checkerboard of 104 and 152: every texel sits next to darker and lighter ones.
std::vector<uint8_t> checkerGrey() {
    std::vector<uint8_t> rgba(size_t(kWidth) * kHeight * 4, 255);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            for (size_t c = 0; c < 3; ++c) rgba[(size_t(y) * kWidth + size_t(x)) * 4 + c] = (x + y) % 2 ? 152 : 104;
    return rgba;
}

double meanColour(const FloatImage& image) {
    double sum = 0.0;
    for (size_t i = 0; i < image.rgba.size(); ++i)
        if (i % 4 != 3) sum += image.rgba[i];
    return sum / double(image.rgba.size() / 4 * 3);
}

struct BrightnessCase {
    const char* name;
    float flow;
    std::vector<uint8_t> (*picture)();
    double largestChange;  // of any value over the run; 0: not checked (the paint moves)
};

std::ostream& operator<<(std::ostream& out, const BrightnessCase& c) { return out << c.name; }

const BrightnessCase kBrightnessCases[] = {
    {"moving canvas", 1.0f, smoothGrey, 0.0},
    // Nothing moves: every value stays within a quarter of an 8-bit step.
    {"still canvas", 0.0f, checkerGrey, 1.0 / 1024.0},
};

class PaintBrightness : public PaintEffectTest, public ::testing::WithParamInterface<BrightnessCase> {};

TEST_P(PaintBrightness, HoldsOverSixHundredFrames) {
    const BrightnessCase& c = GetParam();
    const auto& still = input(kWidth, kHeight, c.picture());
    const auto& out = target(kWidth, kHeight);
    PaintInstance paint = instance(kWidth, kHeight);
    paint.apply(stillParameters().with({{kFlow, c.flow}, {kRefresh, 0.0f}, {kFade, 0.0f}}));

    ASSERT_EQ(paint.frameAfter(0.0, still, out), ffgl::kSuccess);  // the restart copies the picture
    const FloatImage start = paint.view().currentPaint();
    for (int frame = 1; frame <= kFrames; ++frame)
        ASSERT_EQ(paint.frameAfter(1.0 / 30.0, still, out), ffgl::kSuccess) << "frame " << frame;
    const FloatImage end = paint.view().currentPaint();

    const double before = meanColour(start), after = meanColour(end);
    EXPECT_NEAR(after / before, 1.0, 0.01) << c.name << ": mean " << before * 255.0 << " became " << after * 255.0
                                           << " after " << kFrames << " frames";
    if (c.largestChange > 0.0) {
        double largest = 0.0;
        for (size_t i = 0; i < start.rgba.size(); ++i)
            largest = std::max(largest, std::fabs(double(end.rgba[i]) - double(start.rgba[i])));
        EXPECT_LE(largest, c.largestChange) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Canvases, PaintBrightness, ::testing::ValuesIn(kBrightnessCases),
                         [](const auto& info) { return caseName(info.param.name); });

}  // namespace
}  // namespace painttest
