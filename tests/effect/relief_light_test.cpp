// The relief's light comes from the upper left: on a bright square over a dark ground, the square's upper
// and left flanks catch it and its lower and right flanks fall into shade. The CPU model shares the
// formula with the shader, so the direction is tested here on its own.

#include "gl_readback.h"
#include "paint_fixture.h"

namespace painttest {
namespace {

using namespace morvanith;

constexpr int kWidth = 48, kHeight = 27;
// The square's columns and rows (rows counted from the bottom, as GL stores them).
constexpr int kLeft = 16, kRight = 31, kBottom = 8, kTop = 18;
constexpr uint8_t kDarkLevel = 40, kBrightLevel = 160;

std::vector<uint8_t> brightSquare() {
    std::vector<uint8_t> rgba(size_t(kWidth) * kHeight * 4, 255);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const bool inside = x >= kLeft && x <= kRight && y >= kBottom && y <= kTop;
            for (int c = 0; c < 3; ++c)
                rgba[(size_t(y) * kWidth + x) * 4 + c] = inside ? kBrightLevel : kDarkLevel;
        }
    return rgba;
}

// Mean red of the square's pixels along one column or row, leaving out the two corners.
double columnMean(const FloatImage& image, int x) {
    double sum = 0.0;
    for (int y = kBottom + 1; y < kTop; ++y) sum += image.at(x, y, 0);
    return sum / (kTop - kBottom - 1);
}

double rowMean(const FloatImage& image, int y) {
    double sum = 0.0;
    for (int x = kLeft + 1; x < kRight; ++x) sum += image.at(x, y, 0);
    return sum / (kRight - kLeft - 1);
}

class ReliefLight : public PaintEffectTest, public ::testing::WithParamInterface<float> {};

TEST_P(ReliefLight, FallsOnTheUpperLeftFlanks) {
    const float impasto = GetParam();
    const auto& square = input(kWidth, kHeight, brightSquare());
    const auto& out = target(kWidth, kHeight);
    PaintInstance paint = instance(kWidth, kHeight);
    paint.apply(stillParameters().with({{kImpasto, impasto}}));
    // The restart frame's canvas is the input itself, so the look pass shades the square as drawn.
    ASSERT_EQ(paint.frameAfter(0.0, square, out), ffgl::kSuccess);
    const FloatImage shown = readFramebufferFloat(out);

    const double plain = kBrightLevel / 255.0;
    const double left = columnMean(shown, kLeft), right = columnMean(shown, kRight);
    const double top = rowMean(shown, kTop), bottom = rowMean(shown, kBottom);
    const double middle = shown.at((kLeft + kRight) / 2, (kBottom + kTop) / 2, 0);
    EXPECT_NEAR(middle, plain, 1e-3) << "a flat area gets no relief";
    EXPECT_GT(left, plain + 0.1) << "left flank, Impasto " << impasto;
    EXPECT_GT(top, plain + 0.1) << "upper flank, Impasto " << impasto;
    EXPECT_LT(right, plain - 0.1) << "right flank, Impasto " << impasto;
    EXPECT_LT(bottom, plain - 0.1) << "lower flank, Impasto " << impasto;
}

INSTANTIATE_TEST_SUITE_P(Impasto, ReliefLight, ::testing::Values(0.35f, 1.0f));

}  // namespace
}  // namespace painttest
