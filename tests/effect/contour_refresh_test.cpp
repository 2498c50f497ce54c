// The contour refresh: where the live picture has an edge, "Detail Keep" lets more of it back into the paint
// than the plain refresh does in flat areas. Its edge measure is a screen-space derivative, which the model
// leaves out, so it is tested by the direction of its effect on a picture with one sharp vertical edge.

#include "gl_readback.h"
#include "paint_fixture.h"

#include <cmath>

namespace painttest {
namespace {

using namespace morvanith;

constexpr int kWidth = 48, kHeight = 27;
// On an odd column, so that the edge splits a 2×2 derivative quad (columns 24 and 25) whatever the
// derivative's flavour; the picture is uniform vertically, so dFdy is 0 everywhere.
constexpr int kEdgeColumn = 25;
const ffglhost::Rgba8 kGrey = {128, 128, 128, 255};
const ffglhost::Rgba8 kBright = {240, 240, 240, 255};
const ffglhost::Rgba8 kDark = {20, 20, 60, 255};

struct RefreshShares {
    double flatLowest = 1.0, flatHighest = 0.0;  // columns away from the edge
    double edgeHighest = 0.0;                    // columns 24 and 25
};

// How much of the live picture each pixel took: the paint went from grey to grey + k · (picture − grey).
RefreshShares measureShares(const FloatImage& paint) {
    RefreshShares shares;
    for (int y = 0; y < paint.height; ++y)
        for (int x = 0; x < paint.width; ++x) {
            const double live = x < kEdgeColumn ? kBright[0] / 255.0 : kDark[0] / 255.0;
            const double grey = kGrey[0] / 255.0;
            const double k = (paint.at(x, y, 0) - grey) / (live - grey);
            if (x == kEdgeColumn - 1 || x == kEdgeColumn) {
                shares.edgeHighest = std::max(shares.edgeHighest, k);
            } else if (x < kEdgeColumn - 3 || x > kEdgeColumn + 2) {
                shares.flatLowest = std::min(shares.flatLowest, k);
                shares.flatHighest = std::max(shares.flatHighest, k);
            }
        }
    return shares;
}

class ContourRefresh : public PaintEffectTest, public ::testing::WithParamInterface<float> {};

TEST_P(ContourRefresh, BringsBackMoreOfThePictureAtItsEdges) {
    const float detailKeep = GetParam();
    const auto& grey = input(kWidth, kHeight, flatPicture(kWidth, kHeight, kGrey));
    const auto& split = input(kWidth, kHeight, splitPicture(kWidth, kHeight, kEdgeColumn, kBright, kDark));
    const auto& out = target(kWidth, kHeight);
    PaintInstance paint = instance(kWidth, kHeight);
    paint.apply(stillParameters().with({{kRefresh, 0.2f}, {kDetailKeep, detailKeep}}));

    ASSERT_EQ(paint.frameAfter(0.0, grey, out), ffgl::kSuccess);  // the restart paints the canvas grey
    ASSERT_EQ(paint.frameAfter(0.25, split, out), ffgl::kSuccess);
    const float refresh = paint.view().flowUniforms().refresh;
    ASSERT_NEAR(refresh, 1.0 - std::exp(-40.0 * 0.2 * 0.2 * 0.1), 1e-6);
    const RefreshShares shares = measureShares(paint.view().currentPaint());

    // One half-float step of the stored paint, over the distance from grey to the picture.
    const double tolerance = std::ldexp(1.0, -11) / std::fabs(kDark[0] / 255.0 - kGrey[0] / 255.0);
    EXPECT_NEAR(shares.flatLowest, refresh, tolerance) << "Detail Keep " << detailKeep << " in flat areas";
    EXPECT_NEAR(shares.flatHighest, refresh, tolerance) << "Detail Keep " << detailKeep << " in flat areas";
    const double atEdge = std::min(1.0, double(refresh) * (1.0 + 14.0 * detailKeep));
    EXPECT_NEAR(shares.edgeHighest, atEdge, tolerance) << "Detail Keep " << detailKeep << " at the edge";
}

INSTANTIATE_TEST_SUITE_P(DetailKeep, ContourRefresh, ::testing::Values(0.0f, 0.2f, 0.35f, 1.0f));

}  // namespace
}  // namespace painttest
