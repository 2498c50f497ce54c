// Styles: a style a host restores before the first frame loads nothing (its edited values stay); a later
// change of style loads the style's sixteen values on the next rendered frame, and the passes use them.

#include "paint_fixture.h"

namespace painttest {
namespace {

using namespace morvanith;

constexpr float kZoomTrails = 7.0f;
constexpr float kSmoke = 3.0f;

class StyleWatch : public PaintEffectTest {
protected:
    void SetUp() override {
        PaintEffectTest::SetUp();
        if (HasFatalFailure()) return;
        in = &input(16, 16, flatPicture(16, 16, {90, 120, 150, 255}));
        out = &target(16, 16);
    }
    FFUInt32 frame(const PaintInstance& paint) const { return paint.frameAfter(0.05, *in, *out); }

    const ffglhost::InputTexture* in = nullptr;
    const ffglhost::HostFramebuffer* out = nullptr;
};

TEST_F(StyleWatch, AStyleRestoredBeforeTheFirstFrameLoadsNothing) {
    PaintInstance paint = instance(16, 16);
    paint.set(kStyle, kSmoke);
    paint.set(kFlowScale, 7.0f);  // edited after "Smoke" was chosen, then saved by the host
    paint.set(kZoom, 0.2f);
    ASSERT_EQ(frame(paint), ffgl::kSuccess);

    EXPECT_EQ(paint.get(kFlowScale), 7.0f);
    EXPECT_EQ(paint.view().flowUniforms().flowScale, 7.0f);
    EXPECT_EQ(paint.view().flowUniforms().minusZoom, -0.2f);
    EXPECT_EQ(paint.plugin().pendingParameterEventCount(paint.id()).value_or(99), 0u) << "no value was changed";
}

TEST_F(StyleWatch, AStyleChosenLaterLoadsOnTheNextFrame) {
    PaintInstance paint = instance(16, 16);
    paint.set(kStyle, kSmoke);
    paint.set(kFlowScale, 7.0f);
    ASSERT_EQ(frame(paint), ffgl::kSuccess);

    paint.set(kStyle, kZoomTrails);
    EXPECT_EQ(paint.get(kFlowScale), 7.0f) << "nothing loads before a frame is rendered";
    ASSERT_EQ(frame(paint), ffgl::kSuccess);
    EXPECT_EQ(paint.get(kFlowScale), 2.0f);
    EXPECT_EQ(paint.get(kZoom), 0.45f);
    const FlowUniforms flow = paint.view().flowUniforms();
    EXPECT_EQ(flow.flowScale, 2.0f) << "the frame that loads the style already draws with it";
    EXPECT_EQ(flow.minusZoom, -0.45f) << "\"Zoom\" reaches the flow pass negated";
    EXPECT_EQ(flow.rotate, 0.06f);
    EXPECT_NEAR(flow.fade, 1.0 - std::exp(-6.0 * 0.02 * 0.05), 1e-6);
    EXPECT_EQ(paint.plugin().pendingParameterEventCount(paint.id()).value_or(0), 16u)
        << "the host is told of each of the sixteen values";

    paint.set(kStyle, 0.0f);  // "Custom" keeps what is there
    paint.set(kFlowScale, 5.0f);
    ASSERT_EQ(frame(paint), ffgl::kSuccess);
    EXPECT_EQ(paint.view().flowUniforms().flowScale, 5.0f);
}

}  // namespace
}  // namespace painttest
