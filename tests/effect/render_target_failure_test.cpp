// Canvases that cannot be created: every such frame shows the input unchanged, draws nothing else and sets
// none of the effect's uniforms; once creation works again the painting restarts from the live picture.

#include "case_name.h"
#include "flow_pass_model.h"
#include "gl_entry_swap.h"
#include "gl_readback.h"
#include "image_comparison.h"
#include "paint_fixture.h"

#include "ffglhost/gl_call_counter.h"

#include <functional>
#include <memory>

namespace painttest {
namespace {

using namespace morvanith;

// Stands in for glCheckFramebufferStatus, so every framebuffer the effect checks reads as not
// complete.
GLenum GLAD_API_PTR incompleteFramebuffer(GLenum) { return GL_FRAMEBUFFER_UNSUPPORTED; }
// Stands in for glGenFramebuffers and fills every requested slot with 0, which GL never hands out
// as a framebuffer name.
void GLAD_API_PTR noFramebufferNames(GLsizei count, GLuint* names) {
    for (GLsizei i = 0; i < count; ++i) names[i] = 0;
}

// One way to make canvas creation fail. The handle is a shared_ptr<void> so that the two
// differently typed stubs fit one field.
struct FailureCase {
    const char* name;
    std::function<std::shared_ptr<void>()> breakCreation;  // the returned handle keeps it broken
};

// Lets googletest print a case by its name in failure messages.
std::ostream& operator<<(std::ostream& out, const FailureCase& c) { return out << c.name; }

const FailureCase kFailureCases[] = {
    {"framebuffer incomplete",
     [] { return std::make_shared<SwappedGLEntry<PFNGLCHECKFRAMEBUFFERSTATUSPROC>>(glad_glCheckFramebufferStatus,
                                                                                   &incompleteFramebuffer); }},
    {"no framebuffer name",
     [] { return std::make_shared<SwappedGLEntry<PFNGLGENFRAMEBUFFERSPROC>>(glad_glGenFramebuffers,
                                                                            &noFramebufferNames); }},
};

// pixels holds width by height RGBA8 texels, the layout readPixelsRGBA8 returns, so the two
// compare byte for byte.
struct Scene {
    int width, height;
    std::vector<uint8_t> pixels;
};

class UncreatableCanvas : public PaintEffectTest, public ::testing::WithParamInterface<FailureCase> {
protected:
    // One frame while canvases cannot be made: the output is exactly the input and only the pass-through
    // blit drew.
    void expectPassThrough(const PaintInstance& paint, const Scene& scene, const ffglhost::InputTexture& in,
                           const ffglhost::HostFramebuffer& out, const char* when) {
        // Magenta first: a frame that drew nothing would leave it, and the pixel check below
        // catches that instead of seeing the previous frame's copy.
        ffglhost::clearHostFramebuffer(out, 1.0f, 0.0f, 1.0f, 1.0f);
        // Only GL calls made inside this scope, that is during this one frame, are counted.
        glcount::Scope counting;
        ASSERT_EQ(paint.frameAfter(0.05, in, out), ffgl::kSuccess) << when;
        EXPECT_EQ(glcount::count("glDrawArrays"), 1u) << when << ": " << glcount::summary();
        // The blit's own three: uTex, uMaxUV, uOp.
        EXPECT_EQ(glcount::count("glUniform1i"), 1u) << when << ": " << glcount::summary();
        EXPECT_EQ(glcount::count("glUniform2f"), 1u) << when << ": " << glcount::summary();
        EXPECT_EQ(glcount::count("glUniform1f"), 1u) << when << ": " << glcount::summary();
        // The passes' uniforms are vec4s, so zero glUniform4f calls mean neither pass set any of
        // them this frame.
        EXPECT_EQ(glcount::count("glUniform4f"), 0u) << when << ": " << glcount::summary();
        EXPECT_EQ(ffglhost::readPixelsRGBA8(out), scene.pixels) << when << ": the output is not the input";
        // The first canvas is the one that fails; the second is not tried once the first has failed.
        EXPECT_EQ(paint.view().canvas(0).texture.id, 0u) << when << ": a failed canvas is kept";
        EXPECT_EQ(paint.view().canvas(0).fbo, 0u) << when << ": a failed canvas is kept";
    }

    // Passes only if the last flow pass ran as a restart. Its canvas must also equal the model's
    // flow pass over the input, with every other uniform at its FlowUniforms default and the
    // resolution taken from the scene.
    static ::testing::AssertionResult restartedFrom(const PaintInstance& paint, const Scene& scene) {
        if (paint.view().flowUniforms().restart != 1.0f) return ::testing::AssertionFailure() << "no restart";
        FlowUniforms restart;
        restart.restart = 1.0f;
        restart.width = float(scene.width);
        restart.height = float(scene.height);
        const FloatImage paintNow = paint.view().currentPaint();
        return canvasMatchesModel(paintNow, modelFlowPass(paintNow, imageFromRGBA8(scene.width, scene.height,
                                                                                      scene.pixels), restart));
    }
};

// Flow and Impasto are raised so that a pass run by mistake would not look like the pass-through.
TEST_P(UncreatableCanvas, FromTheFirstFrameShowsTheInputAndSetsNoUniform) {
    const Scene scene{32, 18, paintedScene(32, 18)};
    const auto& in = input(scene.width, scene.height, scene.pixels);
    const auto& out = target(scene.width, scene.height, ffglhost::ColourFormat::RGBA8);
    PaintInstance paint = instance(scene.width, scene.height);
    paint.apply(stillParameters().with({{kFlow, 0.5f}, {kImpasto, 0.5f}}));
    {
        // The handle lives only in this block, so creation works again before the recovery frame
        // below.
        const std::shared_ptr<void> broken = GetParam().breakCreation();
        for (int frame = 0; frame < 3; ++frame) expectPassThrough(paint, scene, in, out, "while broken");
    }
    // GL sets every uniform to zero at link, so an all-zero program here shows the programs were
    // built but nothing was assigned to them.
    for (GLuint program : {paint.view().flowProgram(), paint.view().lookProgram()}) {
        ASSERT_NE(program, 0u) << "the programs are built on the first frame";
        for (const auto& [name, value] : allUniforms(program))
            EXPECT_EQ(value, (std::array<float, 4>{})) << "uniform " << name << " of program " << program << " was set";
    }

    // The first frame after the stub is removed must build canvases and start afresh from the
    // input.
    ASSERT_EQ(paint.frameAfter(0.05, in, out), ffgl::kSuccess);
    EXPECT_TRUE(restartedFrom(paint, scene)) << "the first frame with canvases starts from the live picture";
}

// Three working frames give canvases at 32 by 18. The resize to 24 by 20 then needs new ones,
// which cannot be made.
TEST_P(UncreatableCanvas, AfterAResizeShowsTheInputAndLeavesTheUniformsAlone) {
    const Scene first{32, 18, paintedScene(32, 18)};
    const Scene resized{24, 20, paintedScene(24, 20)};
    const auto& firstIn = input(first.width, first.height, first.pixels);
    const auto& firstOut = target(first.width, first.height, ffglhost::ColourFormat::RGBA8);
    const auto& resizedIn = input(resized.width, resized.height, resized.pixels);
    const auto& resizedOut = target(resized.width, resized.height, ffglhost::ColourFormat::RGBA8);
    PaintInstance paint = instance(first.width, first.height);
    paint.apply(stillParameters().with({{kFlow, 0.5f}, {kBristle, 0.4f}}));
    for (int frame = 0; frame < 3; ++frame) ASSERT_EQ(paint.frameAfter(0.05, firstIn, firstOut), ffgl::kSuccess);
    // Snapshots of what the working frames left, to show that the broken frames overwrote nothing.
    const auto flowBefore = allUniforms(paint.view().flowProgram());
    const auto lookBefore = allUniforms(paint.view().lookProgram());
    {
        const std::shared_ptr<void> broken = GetParam().breakCreation();
        for (int frame = 0; frame < 3; ++frame)
            expectPassThrough(paint, resized, resizedIn, resizedOut, "after the resize, while broken");
    }
    EXPECT_EQ(allUniforms(paint.view().flowProgram()), flowBefore) << "a flow uniform was set while broken";
    EXPECT_EQ(allUniforms(paint.view().lookProgram()), lookBefore) << "a look uniform was set while broken";

    // Recovery at the new size: the restart model uses the resized scene's width and height.
    ASSERT_EQ(paint.frameAfter(0.05, resizedIn, resizedOut), ffgl::kSuccess);
    EXPECT_TRUE(restartedFrom(paint, resized)) << "the first frame with canvases starts from the live picture";
}

INSTANTIATE_TEST_SUITE_P(Failures, UncreatableCanvas, ::testing::ValuesIn(kFailureCases),
                         [](const auto& info) { return caseName(info.param.name); });

}  // namespace
}  // namespace painttest
