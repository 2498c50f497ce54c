// What starts the painting again from the live picture, and what must not: the first frame, "Reset", a new
// canvas size and a pause over 0.6 s restart it; a shorter pause and a "Quality" change that keeps the canvas
// size do not.

#include "case_name.h"
#include "flow_pass_model.h"
#include "gl_entry_swap.h"
#include "image_comparison.h"
#include "manual_clock.h"
#include "paint_fixture.h"

#include <functional>
#include <string>

namespace painttest {
namespace {

using namespace morvanith;

struct Picture {
    int width, height;
    std::vector<uint8_t> pixels;
};

struct RestartCase {
    const char* name;
    std::function<void(const PaintInstance&)> hostAction;  // before the frame
    double gap;                                            // seconds since the previous frame
    bool resized;                                          // the frame comes at a new viewport size
    bool restarts;
};

std::ostream& operator<<(std::ostream& out, const RestartCase& c) { return out << c.name; }

void nothing(const PaintInstance&) {}
void pressReset(const PaintInstance& paint) { paint.fireReset(); }
void qualityKeepingTheSize(const PaintInstance& paint) { paint.set(kQuality, 3.0f); }  // 48×27 fits any quality

const RestartCase kRestartCases[] = {
    {"Reset", pressReset, 0.05, false, true},
    {"pause of 0.7 s", nothing, 0.7, false, true},
    {"new viewport size", nothing, 0.05, true, true},
    {"Reset with a new viewport size", pressReset, 0.05, true, true},
    {"pause of 0.5 s", nothing, 0.5, false, false},
    {"Quality change keeping the canvas size", qualityKeepingTheSize, 0.05, false, false},
};

// The canvas a restart must leave: the input sampled at canvas texel centres, stored as half floats.
::testing::AssertionResult holdsThePicture(const FloatImage& paint, const FloatImage& picture) {
    FlowUniforms restart;
    restart.restart = 1.0f;
    restart.width = float(paint.width);
    restart.height = float(paint.height);
    return canvasMatchesModel(paint, modelFlowPass(paint, picture, restart));
}

class CanvasRestart : public PaintEffectTest, public ::testing::WithParamInterface<RestartCase> {};

TEST_P(CanvasRestart, StartsThePaintingFromTheLivePictureOrCarriesOn) {
    const RestartCase& c = GetParam();
    const Picture first{48, 27, paintedScene(48, 27)};
    const Picture second{40, 30, paintedScene(40, 30)};
    const auto& firstInput = input(first.width, first.height, first.pixels);
    const auto& firstTarget = target(first.width, first.height);
    const auto& secondInput = input(second.width, second.height, second.pixels);
    const auto& secondTarget = target(second.width, second.height);
    PaintInstance paint = instance(first.width, first.height);
    paint.apply(stillParameters().with({{kFlow, 1.0f}, {kDriftX, 0.8f}, {kBristle, 0.5f}}));

    const FloatImage firstImage = imageFromRGBA8(first.width, first.height, first.pixels);
    ASSERT_EQ(paint.frameAfter(0.0, firstInput, firstTarget), ffgl::kSuccess);
    ASSERT_EQ(paint.view().flowUniforms().restart, 1.0f) << "the first frame restarts";
    ASSERT_TRUE(holdsThePicture(paint.view().currentPaint(), firstImage));
    for (int frame = 0; frame < 3; ++frame) ASSERT_EQ(paint.frameAfter(0.1, firstInput, firstTarget), ffgl::kSuccess);
    ASSERT_FALSE(holdsThePicture(paint.view().currentPaint(), firstImage)) << "the paint has moved away";
    const GLuint canvasNames[2] = {paint.view().canvas(0).texture.id, paint.view().canvas(1).texture.id};

    c.hostAction(paint);
    const Picture& now = c.resized ? second : first;
    const auto& nowInput = c.resized ? secondInput : firstInput;
    const auto& nowTarget = c.resized ? secondTarget : firstTarget;
    ASSERT_EQ(paint.frameAfter(c.gap, nowInput, nowTarget), ffgl::kSuccess);
    const FloatImage nowImage = imageFromRGBA8(now.width, now.height, now.pixels);
    EXPECT_EQ(paint.view().flowUniforms().restart, c.restarts ? 1.0f : 0.0f) << c.name;
    if (c.restarts) {
        EXPECT_TRUE(holdsThePicture(paint.view().currentPaint(), nowImage)) << c.name;
    } else {
        EXPECT_FALSE(holdsThePicture(paint.view().currentPaint(), nowImage)) << c.name << " lost the painting";
        EXPECT_EQ(paint.view().canvas(0).texture.id, canvasNames[0]) << c.name << " re-created a canvas";
        EXPECT_EQ(paint.view().canvas(1).texture.id, canvasNames[1]) << c.name << " re-created a canvas";
    }

    ASSERT_EQ(paint.frameAfter(0.05, nowInput, nowTarget), ffgl::kSuccess);
    EXPECT_EQ(paint.view().flowUniforms().restart, 0.0f) << "the frame after " << c.name << " restarts again";
}

// A renderer so slow that frames start 0.7 s apart: each draw takes 0.35 s of the plug-in's clock, two draws
// a frame. The host never paused, so the painting carries on, with the step limited to 0.1 s.
PFNGLDRAWARRAYSPROC realDrawArrays = nullptr;
void GLAD_API_PTR slowDrawArrays(GLenum mode, GLint first, GLsizei count) {
    ManualClock::advanceSeconds(0.35);
    realDrawArrays(mode, first, count);
}

TEST_F(PaintEffectTest, SlowFramesBackToBackAreNoPause) {
    const Picture scene{48, 27, paintedScene(48, 27)};
    const auto& in = input(scene.width, scene.height, scene.pixels);
    const auto& out = target(scene.width, scene.height);
    PaintInstance paint = instance(scene.width, scene.height);
    paint.apply(stillParameters().with({{kFlow, 1.0f}, {kDriftX, 0.8f}, {kBristle, 0.5f}}));
    const FloatImage picture = imageFromRGBA8(scene.width, scene.height, scene.pixels);
    ASSERT_EQ(paint.frameAfter(0.0, in, out), ffgl::kSuccess);  // loads GL and builds, before the swap
    {
        SwappedGLEntry<PFNGLDRAWARRAYSPROC> slow(glad_glDrawArrays, &slowDrawArrays);
        realDrawArrays = slow.real();
        for (int frame = 1; frame <= 5; ++frame) {
            SCOPED_TRACE("slow frame " + std::to_string(frame));
            const int64_t before = ManualClock::nowNanoseconds();
            ASSERT_EQ(paint.frameAfter(0.0, in, out), ffgl::kSuccess);
            ASSERT_EQ(ManualClock::nowNanoseconds() - before, 700'000'000) << "the frame did not take 0.7 s";
            EXPECT_EQ(paint.view().flowUniforms().restart, 0.0f);
            // The first slow frame starts when the fast one did; the others 0.7 s after the one before.
            EXPECT_EQ(paint.view().flowUniforms().dt, frame == 1 ? 0.0f : driverStep(0, 700'000'000));
        }
        EXPECT_FALSE(holdsThePicture(paint.view().currentPaint(), picture)) << "the painting was wiped";
    }
    ASSERT_EQ(paint.frameAfter(0.7, in, out), ffgl::kSuccess);
    EXPECT_EQ(paint.view().flowUniforms().restart, 1.0f) << "an idle 0.7 s is a pause";
    EXPECT_TRUE(holdsThePicture(paint.view().currentPaint(), picture));
}

INSTANTIATE_TEST_SUITE_P(Sources, CanvasRestart, ::testing::ValuesIn(kRestartCases),
                         [](const auto& info) { return caseName(info.param.name); });

}  // namespace
}  // namespace painttest
