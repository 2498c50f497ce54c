// The look pass on the GPU against the CPU model: relief, grading and the mix with the input, on the canvas
// a restart leaves (the input itself) and on the canvas one drifted, grained frame later.

#include "case_name.h"
#include "expected_uniforms.h"
#include "gl_readback.h"
#include "image_comparison.h"
#include "look_pass_model.h"
#include "manual_clock.h"
#include "paint_fixture.h"

namespace painttest {
namespace {

using namespace morvanith;

struct LookCase {
    const char* name;
    std::vector<std::pair<Row, float>> changes;
    int viewportWidth;
    int viewportHeight;
};

std::ostream& operator<<(std::ostream& out, const LookCase& c) { return out << c.name; }

const std::vector<std::pair<Row, float>> kEverything = {
    {kImpasto, 0.7f}, {kSaturation, 1.25f}, {kContrast, 1.15f}, {kDryWet, 0.8f}, {kFxOpacity, 0.9f}};

const LookCase kLookCases[] = {
    {"plain canvas", {}, 48, 27},
    {"oil impasto", {{kImpasto, 0.35f}}, 48, 27},
    {"full impasto", {{kImpasto, 1.0f}}, 48, 27},
    {"grey", {{kSaturation, 0.0f}}, 48, 27},
    {"double saturation", {{kSaturation, 2.0f}}, 48, 27},
    {"half contrast", {{kContrast, 0.5f}}, 48, 27},
    {"double contrast", {{kContrast, 2.0f}}, 48, 27},
    {"grey at double contrast", {{kSaturation, 0.0f}, {kContrast, 2.0f}}, 48, 27},
    {"mostly dry", {{kDryWet, 0.3f}}, 48, 27},
    {"dry", {{kDryWet, 0.0f}}, 48, 27},
    {"half opacity", {{kFxOpacity, 0.45f}}, 48, 27},
    {"transparent", {{kFxOpacity, 0.0f}}, 48, 27},
    {"everything", kEverything, 48, 27},
    // "Draft 640" makes a 640×29 canvas for this viewport: the look pass filters between canvas texels.
    {"everything on a canvas scaled up", kEverything, 660, 30},
};

class LookPassMatchesModel : public PaintEffectTest, public ::testing::WithParamInterface<LookCase> {};

TEST_P(LookPassMatchesModel, OnTheRestartFrameAndTheNext) {
    const LookCase& c = GetParam();
    const int width = c.viewportWidth, height = c.viewportHeight;
    const std::vector<uint8_t> pixels = paintedScene(width, height);
    const FloatImage inputImage = imageFromRGBA8(width, height, pixels);
    const auto& in = input(width, height, pixels);
    const auto& out = target(width, height);
    PaintInstance paint = instance(width, height);
    // The second frame drifts and grains the paint so that it no longer equals the input.
    const ParameterSet parameters =
        stillParameters().with({{kQuality, 0.0f}, {kDriftX, 0.6f}, {kDriftY, 0.3f}, {kBristle, 0.8f}}).with(c.changes);
    paint.apply(parameters);

    for (int frame = 0; frame < 2; ++frame) {
        ASSERT_EQ(paint.frameAfter(frame == 0 ? 0.0 : 0.05, in, out), ffgl::kSuccess);
        const RendererView view = paint.view();
        const FloatImage canvas = view.currentPaint();
        FrameFacts facts;
        facts.canvasWidth = canvas.width;
        facts.canvasHeight = canvas.height;
        const LookUniforms uniforms = expectedLookUniforms(parameters, facts);
        ASSERT_TRUE(uniformsMatch(view.lookUniforms(), uniforms)) << c.name << ", frame " << frame;
        EXPECT_TRUE(outputMatchesModel(readFramebufferFloat(out),
                                       modelLookPass(canvas, inputImage, uniforms, width, height)))
            << c.name << ", frame " << frame;
    }
}

INSTANTIATE_TEST_SUITE_P(ParameterFamilies, LookPassMatchesModel, ::testing::ValuesIn(kLookCases),
                         [](const auto& info) { return caseName(info.param.name); });

}  // namespace
}  // namespace painttest
