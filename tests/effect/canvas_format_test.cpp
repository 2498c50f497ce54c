// The canvases keep half floats unless this context's half-float stores truncate, which a probe finds out
// once when the effect is built; read-backs are swapped here to play renderers that round or fail.

#include "case_name.h"
#include "gl_entry_swap.h"
#include "paint_fixture.h"

#include "ffglhost/gl_call_counter.h"

#include <functional>
#include <memory>
#include <cstring>
#include <string>

namespace painttest {
namespace {

using namespace morvanith;

// What a renderer that rounds to nearest reads back for the probe's value: 0.5 plus one half-float step.
void GLAD_API_PTR readRoundedHalf(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void* pixels) {
    const float rounded[4] = {0.5f + 1.0f / 2048.0f, 0.5f + 1.0f / 2048.0f, 0.5f + 1.0f / 2048.0f,
                              0.5f + 1.0f / 2048.0f};
    std::memcpy(pixels, rounded, sizeof rounded);
}

void GLAD_API_PTR readNothing(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*) {}

struct FormatCase {
    const char* name;
    PFNGLREADPIXELSPROC readBack;  // null: this context's own
    bool llvmpipeOnly;             // the expectation holds for a renderer that truncates
    GLenum canvasFormat;
};

std::ostream& operator<<(std::ostream& out, const FormatCase& c) { return out << c.name; }

const FormatCase kFormatCases[] = {
    {"llvmpipe, which truncates", nullptr, true, GL_RGBA32F},
    {"a renderer that rounds", &readRoundedHalf, false, GL_RGBA16F},
    {"a probe that reads nothing", &readNothing, false, GL_RGBA16F},
};

class CanvasFormat : public PaintEffectTest, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(CanvasFormat, FollowsTheHalfFloatProbeOfTheFirstFrame) {
    const FormatCase& c = GetParam();
    if (c.llvmpipeOnly &&
        std::string(reinterpret_cast<const char*>(glGetString(GL_RENDERER))).find("llvmpipe") == std::string::npos)
        GTEST_SKIP() << "measured on llvmpipe only";
    constexpr int kWidth = 32, kHeight = 18;
    const auto& in = input(kWidth, kHeight, paintedScene(kWidth, kHeight));
    const auto& out = target(kWidth, kHeight);
    PaintInstance paint = instance(kWidth, kHeight);
    paint.apply(stillParameters().with({{kFlow, 0.5f}}));
    {
        std::unique_ptr<SwappedGLEntry<PFNGLREADPIXELSPROC>> swapped;
        if (c.readBack) swapped = std::make_unique<SwappedGLEntry<PFNGLREADPIXELSPROC>>(glad_glReadPixels, c.readBack);
        glcount::Scope counting;
        ASSERT_EQ(paint.frameAfter(0.0, in, out), ffgl::kSuccess);
        EXPECT_EQ(glcount::count("glReadPixels"), 1u) << "the first frame probes once";
    }
    for (int frame = 1; frame <= 3; ++frame) {
        glcount::Scope counting;
        ASSERT_EQ(paint.frameAfter(0.05, in, out), ffgl::kSuccess);
        EXPECT_EQ(glcount::count("glReadPixels"), 0u) << "frame " << frame << " probed again";
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(paint.view().canvas(i).texture.internalFormat, c.canvasFormat) << "canvas " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Renderers, CanvasFormat, ::testing::ValuesIn(kFormatCases),
                         [](const auto& info) { return caseName(info.param.name); });

}  // namespace
}  // namespace painttest
