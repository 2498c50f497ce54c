// What a careless or broken host may send: beat information that is not a number or absurd, a frame at the
// same clock reading as the one before, tiny and huge viewports, a viewport that changes every frame, an
// option index no host can send through FFGL. No crash, no GL error (the fixture checks), sane output.

#include "case_name.h"
#include "expected_uniforms.h"
#include "flow_pass_model.h"
#include "gl_readback.h"
#include "image_comparison.h"
#include "output_checks.h"
#include "paint_fixture.h"

#include <cmath>
#include <limits>

namespace painttest {
namespace {

using namespace morvanith;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// One bad-host case: a label for the test name and messages, plus the tempo and bar phase sent.
struct BeatInfo {
    const char* name;
    float bpm;
    float barPhase;
};

// Printing a case shows only its label, which keeps parameter output readable.
std::ostream& operator<<(std::ostream& out, const BeatInfo& c) { return out << c.name; }

// Each case keeps one of tempo and bar phase sane and breaks the other with NaN, an infinity, a
// huge value or a negative phase.
const BeatInfo kBadBeats[] = {
    {"tempo NaN", kNaN, 0.25f},          {"tempo 1e30", 1e30f, 0.25f},  {"tempo minus infinity", -kInfinity, 0.25f},
    {"bar phase NaN", 120.0f, kNaN},     {"bar phase -5", 120.0f, -5.0f}, {"bar phase 1e9", 120.0f, 1e9f},
    {"bar phase infinite", 120.0f, kInfinity},
};

class BadBeatInfo : public PaintEffectTest, public ::testing::WithParamInterface<BeatInfo> {};

TEST_P(BadBeatInfo, KeepsTheRefreshAFractionAndThePictureSane) {
    const BeatInfo& c = GetParam();
    const auto& in = input(24, 16, paintedScene(24, 16));
    const auto& out = target(24, 16);
    PaintInstance paint = instance(24, 16);
    paint.apply(stillParameters().with(
        {{kBeatReveal, 4.0f}, {kRevealAmount, 1.0f}, {kRefresh, 0.2f}, {kFlow, 0.5f}, {kBristle, 0.5f}}));
    for (int frame = 0; frame < 4; ++frame) {
        // Odd frames carry the bad bar phase and even frames 0.5, so the phase jumps every frame;
        // the bad tempo is sent on all four frames.
        ASSERT_EQ(paint.setBeat(c.bpm, frame % 2 ? c.barPhase : 0.5f), ffgl::kSuccess);
        ASSERT_EQ(paint.frameAfter(0.05, in, out), ffgl::kSuccess) << c.name;
        // NaN fails both comparisons, so a refresh that is not a number fails this check as well
        // as one outside [0, 1].
        const float refresh = paint.view().flowUniforms().refresh;
        EXPECT_TRUE(refresh >= 0.0f && refresh <= 1.0f) << c.name << ": refresh " << refresh;
        EXPECT_TRUE(isSanePicture(readFramebufferFloat(out))) << c.name << ", frame " << frame;
        // The canvas is checked as well as the output framebuffer.
        EXPECT_TRUE(isFiniteWithin(paint.view().currentPaint(), 2.0)) << c.name << ", frame " << frame;
    }
}

INSTANTIATE_TEST_SUITE_P(Hosts, BadBeatInfo, ::testing::ValuesIn(kBadBeats),
                         [](const auto& info) { return caseName(info.param.name); });

class CarelessHost : public PaintEffectTest {};

TEST_F(CarelessHost, AFrameAtTheSameClockReadingOnlyGrainsThePaint) {
    constexpr int kWidth = 24, kHeight = 16;
    const std::vector<uint8_t> pixels = paintedScene(kWidth, kHeight);
    const auto& in = input(kWidth, kHeight, pixels);
    const auto& out = target(kWidth, kHeight);
    PaintInstance paint = instance(kWidth, kHeight);
    const ParameterSet parameters = stillParameters().with(
        {{kFlow, 1.0f}, {kDriftX, 0.5f}, {kRefresh, 0.5f}, {kFade, 0.5f}, {kBristle, 0.7f}, {kFlowEvolve, 1.0f}});
    paint.apply(parameters);
    // Two ordinary frames settle the canvas and the flow time that the repeated reading is
    // compared against.
    ASSERT_EQ(paint.frameAfter(0.0, in, out), ffgl::kSuccess);
    ASSERT_EQ(paint.frameAfter(0.05, in, out), ffgl::kSuccess);
    const FloatImage before = paint.view().currentPaint();
    const float flowTime = paint.view().flowTime();

    // Zero time after the last frame: dt, refresh and fade must all be exactly zero and the flow
    // time must not move.
    ASSERT_EQ(paint.frameAfter(0.0, in, out), ffgl::kSuccess);
    const FlowUniforms uniforms = paint.view().flowUniforms();
    EXPECT_EQ(uniforms.dt, 0.0f);
    EXPECT_EQ(uniforms.refresh, 0.0f) << "no time, no refresh";
    EXPECT_EQ(uniforms.fade, 0.0f) << "no time, no fade";
    EXPECT_EQ(paint.view().flowTime(), flowTime) << "no time, no evolution of the flow";
    // The model flow pass, given the canvas from before, the original input and the uniforms just
    // used, predicts the new canvas; a match means the frame did nothing beyond that pass.
    EXPECT_TRUE(canvasMatchesModel(paint.view().currentPaint(),
                                   modelFlowPass(before, imageFromRGBA8(kWidth, kHeight, pixels), uniforms)))
        << "only the grain changes the paint";
}

TEST_F(CarelessHost, AOneByOneViewportGetsASixteenSquareCanvasAndASanePixel) {
    const auto& in = input(8, 8, paintedScene(8, 8));
    // The input is 8×8 and the target 1×1; the canvas is expected at 16×16, and each of the four
    // frames must still give a sane pixel.
    const auto& out = target(1, 1);
    PaintInstance paint = instance(1, 1);
    paint.apply(stillParameters().with({{kFlow, 1.0f}, {kImpasto, 1.0f}, {kContrast, 2.0f}, {kBristle, 1.0f}}));
    for (int frame = 0; frame < 4; ++frame) {
        ASSERT_EQ(paint.frameAfter(0.05, in, out), ffgl::kSuccess);
        EXPECT_TRUE(isSanePicture(readFramebufferFloat(out))) << "frame " << frame;
    }
    EXPECT_EQ(paint.view().canvas(0).texture.width, 16);
    EXPECT_EQ(paint.view().canvas(0).texture.height, 16);
}

TEST_F(CarelessHost, AHugeViewportIsPaintedFromACappedCanvas) {
    GLint largest[2] = {0, 0};
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, largest);
    GLint textureLimit = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &textureLimit);
    // The smallest of 8192 and the context's viewport and texture limits, so the target can be
    // made on this context.
    const int side = std::min({8192, int(largest[0]), int(largest[1]), int(textureLimit)});
    const auto& in = input(64, 64, paintedScene(64, 64));
    const auto& out = target(side, side, ffglhost::ColourFormat::RGBA8);
    PaintInstance paint = instance(side, side);
    paint.apply(stillParameters().with({{kQuality, 3.0f}, {kFlow, 0.5f}, {kImpasto, 0.35f}}));
    // One frame: at this size the look pass alone costs llvmpipe seconds.
    ASSERT_EQ(paint.frameAfter(0.05, in, out), ffgl::kSuccess);
    // The canvas is capped at 1920 on each side; an 8192 target, for example, gets a 1920×1920
    // canvas.
    EXPECT_EQ(paint.view().canvas(0).texture.width, std::min(side, 1920));
    EXPECT_EQ(paint.view().canvas(0).texture.height, std::min(side, 1920));

    // Read a few patches only: the whole framebuffer as floats would be a gigabyte.
    for (const int at : {0, side / 2, side - 4}) {
        FloatImage patch(4, 4);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, out.framebuffer);
        // Three 4×4 patches on the diagonal: the corner at 0, the middle and the last whole patch
        // at side - 4.
        glReadPixels(at, at, 4, 4, GL_RGBA, GL_FLOAT, patch.rgba.data());
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        // A tolerance of one 8-bit step suits the RGBA8 target; alpha above 0.5 shows that the
        // frame drew there.
        EXPECT_TRUE(isSanePicture(patch, 1.0 / 255.0)) << "patch at " << at;
        EXPECT_GT(patch.at(0, 0, 3), 0.5f) << "patch at " << at << " was not drawn";
    }
}

TEST_F(CarelessHost, AViewportThatChangesEveryFrameRestartsTheCanvasEveryFrame) {
    const auto& in = input(40, 40, paintedScene(40, 40));
    PaintInstance paint = instance(20, 20);
    paint.apply(stillParameters().with({{kFlow, 1.0f}, {kBristle, 0.5f}}));
    std::vector<const ffglhost::HostFramebuffer*> targets;
    // Twelve targets, from 17×40 up to 50×18: each is 3 wider and 2 lower than the one before, so
    // no two consecutive frames share a size.
    for (int i = 0; i < 12; ++i) targets.push_back(&target(17 + i * 3, 40 - i * 2));

    ASSERT_EQ(paint.frameAfter(0.05, in, *targets[0]), ffgl::kSuccess);
    // Object counts after the first frame; after 59 resizes they must be unchanged, so each
    // restart frees what it replaces.
    const ObjectCensus settled = takeCensus();
    for (int frame = 1; frame < 60; ++frame) {
        const ffglhost::HostFramebuffer& out = *targets[size_t(frame) % targets.size()];
        ASSERT_EQ(paint.frameAfter(0.05, in, out), ffgl::kSuccess);
        // Every frame has a new size, so every frame must restart and size its canvases to the new
        // target.
        EXPECT_EQ(paint.view().flowUniforms().restart, 1.0f) << "frame " << frame;
        EXPECT_EQ(paint.view().canvas(0).texture.width, out.width) << "frame " << frame;
        EXPECT_EQ(paint.view().canvas(1).texture.height, out.height) << "frame " << frame;
        EXPECT_TRUE(isSanePicture(readFramebufferFloat(out))) << "frame " << frame;
    }
    const ObjectCensus after = takeCensus();
    EXPECT_TRUE(after == settled) << "before: " << describe(settled) << "; after: " << describe(after);
}

TEST_F(CarelessHost, ANegativeQualityIndexIsDraft) {
    // FFGL clamps option values at 0, so only a value written on the effect side can be negative.
    const auto& in = input(16, 16, paintedScene(16, 16));
    const auto& out = target(1000, 10, ffglhost::ColourFormat::RGBA8);
    PaintInstance paint = instance(1000, 10);
    // Written straight into the effect, bypassing FFGL's clamp; as draft, the 1000×10 viewport is
    // expected to get a 640×16 canvas.
    paint.view().effect().values[kQuality] = -2.0f;
    ASSERT_EQ(paint.frameAfter(0.05, in, out), ffgl::kSuccess);
    EXPECT_EQ(paint.view().canvas(0).texture.width, 640);
    EXPECT_EQ(paint.view().canvas(0).texture.height, 16);
}

}  // namespace
}  // namespace painttest
