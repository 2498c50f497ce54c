// The flow pass on the GPU against the CPU model, one parameter family at a time, two frames after a restart
// (the second reads the other canvas of the pair, which the first one wrote).

#include "case_name.h"
#include "expected_uniforms.h"
#include "flow_pass_model.h"
#include "image_comparison.h"
#include "manual_clock.h"
#include "paint_fixture.h"

namespace painttest {
namespace {

using namespace morvanith;

// One parameter family: the changes applied on top of stillParameters, the host step between
// frames, and how far the paint must move for the case to count as exercising the pass.
struct FlowCase {
    const char* name;
    std::vector<std::pair<Row, float>> changes;
    double step;  // seconds between frames; 0.25 is used as 0.1
    double leastChange;  // the largest change of any value must exceed this; 0: the paint stays put
};

// Lets gtest print a failing case by its name.
std::ostream& operator<<(std::ostream& out, const FlowCase& c) { return out << c.name; }

// Each case with a positive leastChange must move some value by more than it on both frames.
const FlowCase kFlowCases[] = {
    {"still", {}, 0.25, 0.0},
    {"curl flow", {{kFlow, 1.0f}, {kFlowEvolve, 0.25f}}, 0.25, 0.01},
    {"fine curl flow at 60 fps", {{kFlow, 0.8f}, {kFlowScale, 9.0f}, {kFlowEvolve, 1.5f}}, 1.0 / 60.0, 0.01},
    {"edge follow", {{kEdgeFollow, 1.0f}}, 0.25, 0.01},
    {"drift", {{kDriftX, 0.8f}, {kDriftY, -0.5f}}, 0.25, 0.01},
    {"zoom in", {{kZoom, 0.7f}}, 0.25, 0.01},
    {"zoom out", {{kZoom, -0.6f}}, 0.25, 0.01},
    {"rotate counter-clockwise", {{kRotate, 0.9f}}, 0.25, 0.01},
    {"rotate clockwise", {{kRotate, -0.9f}}, 0.25, 0.01},
    {"smear along a drift", {{kSmear, 1.0f}, {kDriftX, 0.5f}, {kFlow, 0.6f}}, 0.25, 0.01},
    {"bristle grain", {{kBristle, 1.0f}}, 0.05, 0.01},
    {"refresh over a drift", {{kRefresh, 0.3f}, {kDriftY, 0.7f}}, 0.25, 0.01},
    // 98 % of the live picture, which the canvas still holds from the restart, over 2 % of drifted paint.
    {"strong refresh over a drift", {{kRefresh, 1.0f}, {kDriftX, 1.0f}}, 0.25, 5e-5},
    {"fade", {{kFade, 0.7f}, {kFlow, 0.5f}}, 0.25, 0.01},
    {"everything but the contour refresh",
     {{kFlow, 0.45f}, {kFlowEvolve, 0.25f}, {kEdgeFollow, 0.35f}, {kDriftX, 0.2f}, {kDriftY, 0.1f}, {kZoom, 0.3f},
      {kRotate, 0.2f}, {kRefresh, 0.12f}, {kSmear, 0.5f}, {kFade, 0.05f}, {kBristle, 0.3f}},
     1.0 / 30.0, 0.01},
};

// Uses the shared fixture's input(), target() and instance() helpers; the parameter is one
// FlowCase.
class FlowPassMatchesModel : public PaintEffectTest, public ::testing::WithParamInterface<FlowCase> {};

// Both frames are checked against the model fed the canvas read just before each frame, so errors
// cannot pile up across frames.
TEST_P(FlowPassMatchesModel, OnTwoFramesAfterARestart) {
    const FlowCase& c = GetParam();
    constexpr int kWidth = 48, kHeight = 27;
    const std::vector<uint8_t> pixels = paintedScene(kWidth, kHeight);
    const FloatImage inputImage = imageFromRGBA8(kWidth, kHeight, pixels);
    const auto& in = input(kWidth, kHeight, pixels);
    const auto& out = target(kWidth, kHeight);
    PaintInstance paint = instance(kWidth, kHeight);
    const ParameterSet parameters = stillParameters().with(c.changes);
    paint.apply(parameters);

    FrameFacts facts;
    facts.restart = true;
    facts.canvasWidth = kWidth;
    facts.canvasHeight = kHeight;
    RunningState state;
    // The frame at 0 s is the restart. expectedFlowUniforms runs with the same facts so that
    // `state` advances as the renderer's does, even though its result is not checked here.
    ASSERT_EQ(paint.frameAfter(0.0, in, out), ffgl::kSuccess);
    expectedFlowUniforms(parameters, facts, state);

    for (uint64_t frame = 1; frame <= 2; ++frame) {
        const RendererView view = paint.view();
        // Read before the frame, because this is the canvas the pass samples. After the frame, the
        // view shows the canvas it wrote.
        const FloatImage before = view.currentPaint();
        const int64_t previousReading = ManualClock::nowNanoseconds();
        ASSERT_EQ(paint.frameAfter(c.step, in, out), ffgl::kSuccess);
        facts.restart = false;
        facts.frameIndex = frame;
        // dt is derived from the same clock readings through driverStep, so the model gets the
        // step the plug-in used rather than c.step.
        facts.dt = driverStep(previousReading, ManualClock::nowNanoseconds());
        const FlowUniforms uniforms = expectedFlowUniforms(parameters, facts, state);
        // Uniforms are checked first and fatally. If they differed, a canvas mismatch would not
        // show whether the uniforms or the pass arithmetic diverged.
        ASSERT_TRUE(uniformsMatch(view.flowUniforms(), uniforms)) << c.name << ", frame " << frame;

        const FloatImage after = view.currentPaint();
        EXPECT_TRUE(canvasMatchesModel(after, modelFlowPass(before, inputImage, uniforms)))
            << c.name << ", frame " << frame;
        // A positive leastChange keeps a case from passing because nothing moved. The still case
        // instead requires the paint to stay put.
        if (c.leastChange > 0.0)
            EXPECT_GT(largestDifference(before, after), c.leastChange) << c.name << " left the paint where it was";
        else
            EXPECT_TRUE(paintStaysPut(before, after)) << c.name << ", frame " << frame;
    }
}

// Test names are built by caseName from each case's name.
INSTANTIATE_TEST_SUITE_P(ParameterFamilies, FlowPassMatchesModel, ::testing::ValuesIn(kFlowCases),
                         [](const auto& info) { return caseName(info.param.name); });

}  // namespace
}  // namespace painttest
