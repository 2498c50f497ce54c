// The canvas follows "Quality" and the viewport: the viewport's aspect, the longer side at most the quality's
// side, never larger than the viewport, and neither side below 16.

#include "gl_readback.h"
#include "paint_fixture.h"

namespace painttest {
namespace {

using namespace morvanith;

struct SizeCase {
    int viewportWidth, viewportHeight;
    float quality;
    int canvasWidth, canvasHeight;
};

std::ostream& operator<<(std::ostream& out, const SizeCase& c) {
    return out << "viewport " << c.viewportWidth << "x" << c.viewportHeight << " at quality " << c.quality;
}

const SizeCase kSizeCases[] = {
    {1920, 1080, 1.0f, 960, 540},   // "Normal 960"
    {1920, 1080, 0.0f, 640, 360},   // "Draft 640"
    {1920, 1080, 2.0f, 1280, 720},  // "High 1280"
    {3840, 2160, 3.0f, 1920, 1080}, // "Full 1920"
    {800, 600, 3.0f, 800, 600},     // never scaled up
    {1000, 10, 0.0f, 640, 16},      // the short side is raised to 16
    {10, 1000, 1.0f, 16, 960},
    {2000, 100, 7.0f, 1920, 96},    // an index past the list is "Full 1920"
    {2000, 100, 2.0f, 1280, 64},
    {1, 1, 3.0f, 16, 16},
};

class CanvasSize : public PaintEffectTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(CanvasSize, FollowsQualityAndViewport) {
    const SizeCase& c = GetParam();
    // The input's size plays no part; a small one keeps the frame cheap.
    const auto& in = input(32, 18, paintedScene(32, 18));
    const auto& out = target(c.viewportWidth, c.viewportHeight, ffglhost::ColourFormat::RGBA8);
    PaintInstance paint = instance(c.viewportWidth, c.viewportHeight);
    paint.set(kQuality, c.quality);
    ASSERT_EQ(paint.frameAfter(0.0, in, out), ffgl::kSuccess);

    const RendererView view = paint.view();
    for (int index = 0; index < 2; ++index) {
        const gpu::Texture& texture = view.canvas(index).texture;
        EXPECT_EQ(textureLevelWidth(texture.id), c.canvasWidth) << c << ", canvas " << index;
        EXPECT_EQ(textureLevelHeight(texture.id), c.canvasHeight) << c << ", canvas " << index;
    }
    const FlowUniforms flow = view.flowUniforms();
    const LookUniforms look = view.lookUniforms();
    EXPECT_EQ(flow.width, float(c.canvasWidth)) << c;
    EXPECT_EQ(flow.height, float(c.canvasHeight)) << c;
    EXPECT_EQ(look.width, float(c.canvasWidth)) << c << ": the relief is measured in canvas texels";
    EXPECT_EQ(look.height, float(c.canvasHeight)) << c;
}

INSTANTIATE_TEST_SUITE_P(Viewports, CanvasSize, ::testing::ValuesIn(kSizeCases));

}  // namespace
}  // namespace painttest
