/*
 * Tests the output functions: blitting the used part of an input texture into the host framebuffer
 * at an opacity, the fallback draw, binding the host output, and the full-screen vertex array's
 * lifetime. SetUp builds the blit program and vertex array and uploads picture() into part of a
 * larger texture. It then creates, binds and clears a host framebuffer of the picture's size, and
 * fills a FrameContext whose maxU and maxV mark the used part. Results are read back as RGBA8 and
 * compared channel by channel.
 */
#include "gl_fixture.h"

#include "gpu/output.h"
#include "ffglhost/host_framebuffer.h"
#include "ffglhost/host_textures.h"

#include <cmath>
#include <string>
#include <vector>

namespace gputest {
namespace {

// A picture that uses only part of a larger texture, like a 1280×720 frame in a 2048×1024 allocation, scaled
// down to keep the software rasteriser fast. The padding is magenta, which the picture never contains.
constexpr GLsizei kPictureWidth = 80;
constexpr GLsizei kPictureHeight = 45;
// These give maxU = 80/128 = 0.625 and maxV = 45/64 ≈ 0.703. A blit that sampled the whole texture
// would pull in magenta.
constexpr GLsizei kAllocatedWidth = 128;
constexpr GLsizei kAllocatedHeight = 64;

std::vector<uint8_t> picture() {
    std::vector<uint8_t> rgba;
    for (GLsizei y = 0; y < kPictureHeight; ++y)
        for (GLsizei x = 0; x < kPictureWidth; ++x)
            rgba.insert(rgba.end(), {uint8_t(3 * x), uint8_t(5 * y), uint8_t(100 + (x + y) % 50), 255});
    return rgba;
}

class OutputTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        if (HasFatalFailure()) return;
        std::string diagnostics;
        ASSERT_TRUE(gpu::buildProgram(blitProgram, gpu::kBlitFragment, &diagnostics)) << diagnostics;
        gpu::createFullscreenVao(vertexArray);
        ASSERT_NE(vertexArray, 0u);
        input = ffglhost::createInputTexture({kPictureWidth, kPictureHeight, kAllocatedWidth, kAllocatedHeight},
                                             picture());
        ASSERT_NE(input.texture, 0u);
        host = ffglhost::createHostFramebuffer(kPictureWidth, kPictureHeight);
        ASSERT_TRUE(ffglhost::isComplete(host));
        ffglhost::bindAsHostTarget(host);
        // The clear colour differs from every picture pixel, so a pixel the blit misses is caught.
        ffglhost::clearHostFramebuffer(host, 0.2f, 0.4f, 0.6f, 0.8f);

        // Reset first so that the viewport origin and every field not set below start at zero.
        frame = {};
        frame.inputTexture = input.texture;
        frame.maxU = float(kPictureWidth) / float(kAllocatedWidth);
        frame.maxV = float(kPictureHeight) / float(kAllocatedHeight);
        frame.inputWidth = kPictureWidth;
        frame.inputHeight = kPictureHeight;
        frame.hostFbo = host.framebuffer;
        frame.viewport[2] = kPictureWidth;
        frame.viewport[3] = kPictureHeight;
    }
    void TearDown() override {
        blitProgram.release();
        gpu::releaseFullscreenVao(vertexArray);
        ffglhost::releaseInputTexture(input);
        ffglhost::releaseHostFramebuffer(host);
        GLTest::TearDown();
    }

    gpu::ShaderProgram blitProgram;
    GLuint vertexArray = 0;
    ffglhost::InputTexture input;
    ffglhost::HostFramebuffer host;
    fx::FrameContext frame{};
};

// Per channel, so a failure names the first pixel that is off instead of dumping two long vectors.
void expectPixelsNear(const std::vector<uint8_t>& actual, const std::vector<uint8_t>& expected, int tolerance,
                      const std::string& what) {
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (size_t index = 0; index < actual.size(); ++index) {
        // Stops at the first channel outside the tolerance. The coordinates assume rows of
        // kPictureWidth pixels.
        if (std::abs(int(actual[index]) - int(expected[index])) > tolerance) {
            const size_t pixel = index / 4;
            ADD_FAILURE() << what << ": pixel (" << pixel % kPictureWidth << ", " << pixel / kPictureWidth
                          << ") channel " << index % 4 << " is " << int(actual[index]) << ", expected "
                          << int(expected[index]);
            return;
        }
    }
}

TEST_F(OutputTest, BlitShowsExactlyTheUsedPartOfTheInput) {
    // Blending is off, so the output is the blit alone and not a mix with the cleared colour.
    glDisable(GL_BLEND);
    gpu::blitInput(frame, 1.0f, blitProgram, vertexArray);
    expectPixelsNear(ffglhost::readPixelsRGBA8(host), picture(), 0, "blit at full opacity");
}

TEST_F(OutputTest, BlitScalesAllChannelsByTheOpacity) {
    glDisable(GL_BLEND);
    for (const float opacity : {0.5f, 0.25f, 0.0f}) {
        std::vector<uint8_t> expected = picture();
        // Alpha is scaled too. At 0.5, 255 becomes lround(127.5) = 128, and at 0.25, 255 becomes
        // 64. The tolerance of 1 absorbs rounding on the GPU.
        for (uint8_t& channel : expected) channel = uint8_t(std::lround(channel * opacity));
        gpu::blitInput(frame, opacity, blitProgram, vertexArray);
        expectPixelsNear(ffglhost::readPixelsRGBA8(host), expected, 1, "opacity " + std::to_string(opacity));
    }
}

TEST_F(OutputTest, BlitWithoutInputOrProgramMakesNoGLCall) {
    struct Case {
        const char* name;
        bool withInput;
        bool withProgram;
    };
    // Each case removes one thing blitInput needs, and neither case may reach GL.
    for (const Case c : {Case{"no input", false, true}, Case{"no program", true, false}}) {
        SCOPED_TRACE(c.name);
        fx::FrameContext thisFrame = frame;
        if (!c.withInput) thisFrame.inputTexture = 0;
        gpu::ShaderProgram noProgram;
        glcount::Scope counting;
        gpu::blitInput(thisFrame, 1.0f, c.withProgram ? blitProgram : noProgram, vertexArray);
        EXPECT_EQ(glcount::total(), 0u) << glcount::summary();
    }
}

TEST_F(OutputTest, FallbackClearsToTransparentBlackWhenItCannotBlit) {
    struct Case {
        const char* name;
        bool withInput;
        bool withProgram;
    };
    for (const Case c : {Case{"no input", false, true}, Case{"no program", true, false}}) {
        SCOPED_TRACE(c.name);
        ffglhost::clearHostFramebuffer(host, 0.2f, 0.4f, 0.6f, 0.8f);
        glEnable(GL_BLEND);
        // A white clear colour, so a fallback that cleared without setting its own colour would
        // leave 255s, not zeros.
        glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
        fx::FrameContext thisFrame = frame;
        if (!c.withInput) thisFrame.inputTexture = 0;
        gpu::ShaderProgram noProgram;
        glcount::Scope counting;
        gpu::drawFallback(thisFrame, c.withProgram ? blitProgram : noProgram, vertexArray);
        // Counting stops here so the blend query and the read-back below are not counted.
        glcount::uninstall();

        // No draw call is made: with nothing to blit, the fallback only clears.
        EXPECT_EQ(glcount::count("glDrawArrays"), 0u);
        EXPECT_FALSE(isEnabled(GL_BLEND));
        const std::vector<uint8_t> read = ffglhost::readPixelsRGBA8(host);
        EXPECT_EQ(read, std::vector<uint8_t>(read.size(), 0));
    }
}

TEST_F(OutputTest, FallbackReplacesTheOutputWithTheInputEvenWithBlendingOn) {
    glEnable(GL_BLEND);
    // Additive blending would add the picture to the cleared colour, so the exact match below
    // requires the fallback to switch blending off.
    glBlendFunc(GL_ONE, GL_ONE);
    gpu::drawFallback(frame, blitProgram, vertexArray);
    EXPECT_FALSE(isEnabled(GL_BLEND));
    expectPixelsNear(ffglhost::readPixelsRGBA8(host), picture(), 0, "fallback");
}

TEST_F(OutputTest, BindHostOutputBindsTheFramebufferAndViewportOfTheFrame) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, 1, 1);
    // A non-zero origin and a size smaller than the framebuffer, so the viewport must come from
    // the frame.
    frame.viewport[0] = 4;
    frame.viewport[1] = 2;
    frame.viewport[2] = 30;
    frame.viewport[3] = 20;
    gpu::bindHostOutput(frame);
    EXPECT_EQ(getInteger(GL_FRAMEBUFFER_BINDING), GLint(host.framebuffer));
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4), (std::vector<GLint>{4, 2, 30, 20}));
}

TEST_F(OutputTest, FullscreenVaoIsCreatedOnceAndReleasedToZero) {
    const GLuint existing = vertexArray;
    {
        glcount::Scope counting;
        // vertexArray is already non-zero from SetUp, so creating again must make no GL call and
        // keep the same name.
        gpu::createFullscreenVao(vertexArray);
        EXPECT_EQ(glcount::total(), 0u) << glcount::summary();
    }
    EXPECT_EQ(vertexArray, existing);
    gpu::releaseFullscreenVao(vertexArray);
    EXPECT_EQ(vertexArray, 0u);
    EXPECT_EQ(glIsVertexArray(existing), GL_FALSE);
    glcount::Scope counting;
    // Releasing an array that is already zero must also make no GL call.
    gpu::releaseFullscreenVao(vertexArray);
    EXPECT_EQ(glcount::total(), 0u) << glcount::summary();
}

}  // namespace
}  // namespace gputest
