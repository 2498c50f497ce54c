/*
 * Tests gpu::RenderTarget, the framebuffer and colour texture pair that ensure creates, reuses or
 * replaces and release deletes, against a live GL context from GLTest. The fixture wraps ensure so
 * that each test names a size and format as a TargetRequest, with linear filtering and edge
 * clamping as the default sampling. paint fills the target so that a later read of zeros shows its
 * contents were discarded, and textureParameter reads back sampling state. A glcount::Scope counts
 * GL calls within its scope, so tests can require that reuse and releasing an empty target make no
 * GL call, and its call log checks the order of deletions.
 */
#include "gl_fixture.h"

#include "gpu/texture.h"

#include <ostream>
#include <string>
#include <vector>

namespace gputest {
namespace {

struct TargetRequest {
    GLint width;
    GLint height;
    GLenum internalFormat;
};

// The baseline every test starts from, 8 by 4 texels of 16-bit float RGBA; each change case
// differs from it in exactly one field.
constexpr TargetRequest kCanvas = {8, 4, GL_RGBA16F};

class RenderTargetTest : public GLTest {
protected:
    // The target is released before the base fixture's teardown runs, so its GL objects are
    // deleted while that fixture's state is still in place.
    void TearDown() override {
        target.release();
        GLTest::TearDown();
    }

    // Passes filter and wrap through unchanged, so a test can ask for different sampling on an
    // existing target.
    bool ensure(const TargetRequest& request, GLint filter = GL_LINEAR, GLint wrap = GL_CLAMP_TO_EDGE) {
        return target.ensure(request.width, request.height, request.internalFormat, filter, wrap);
    }

    // Paints the whole target, so that a later read of zeros proves the paint was discarded.
    void paint(float value) {
        // Binding the target and setting the viewport to its full texture size makes the clear
        // cover every texel; the target stays bound and the clear colour stays changed afterwards.
        glBindFramebuffer(GL_FRAMEBUFFER, target.fbo);
        glViewport(0, 0, target.texture.width, target.texture.height);
        glClearColor(value, value, value, value);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    GLint textureParameter(GLenum parameter) {
        glBindTexture(GL_TEXTURE_2D, target.texture.id);
        // Starts at -1 so a query that writes nothing cannot pass as GL_LINEAR or
        // GL_CLAMP_TO_EDGE, which are positive enums.
        GLint value = -1;
        glGetTexParameteriv(GL_TEXTURE_2D, parameter, &value);
        glBindTexture(GL_TEXTURE_2D, 0);
        return value;
    }

    gpu::RenderTarget target;
};

// The empty state is every name, dimension and format at zero.
void expectEmpty(const gpu::RenderTarget& target) {
    EXPECT_EQ(target.fbo, 0u);
    EXPECT_EQ(target.texture.id, 0u);
    EXPECT_EQ(target.texture.width, 0);
    EXPECT_EQ(target.texture.height, 0);
    EXPECT_EQ(target.texture.internalFormat, 0u);
}

bool allZero(const std::vector<float>& values) {
    for (float value : values)
        if (value != 0.0f) return false;
    // An empty read returns false, so a failed readback cannot pass as a cleared target.
    return !values.empty();
}

TEST_F(RenderTargetTest, FirstEnsureLeavesTheNewTargetBoundClearedAndReadyToDraw) {
    // State a caller might have left: the new target must not inherit it.
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 1, 1);
    glClearColor(0.25f, 0.5f, 0.75f, 1.0f);
    glViewport(3, 3, 100, 100);

    ASSERT_TRUE(ensure(kCanvas));
    EXPECT_NE(target.fbo, 0u);
    EXPECT_EQ(target.texture.width, kCanvas.width);
    EXPECT_EQ(target.texture.height, kCanvas.height);
    EXPECT_EQ(target.texture.internalFormat, kCanvas.internalFormat);
    EXPECT_EQ(getInteger(GL_FRAMEBUFFER_BINDING), GLint(target.fbo));
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    GLint attached = 0;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME,
                                          &attached);
    EXPECT_EQ(attached, GLint(target.texture.id));
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    // For kCanvas the viewport must be exactly {0, 0, 8, 4}, whatever the caller had set.
    EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4), (std::vector<GLint>{0, 0, kCanvas.width, kCanvas.height}));
    EXPECT_FALSE(isEnabled(GL_SCISSOR_TEST));
    GLfloat clear[4] = {-1, -1, -1, -1};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_EQ(std::vector<GLfloat>(clear, clear + 4), (std::vector<GLfloat>{0.25f, 0.5f, 0.75f, 1.0f}))
        << "the clear colour is the caller's, not the target's";
    EXPECT_TRUE(allZero(readFramebufferFloat(target.fbo, kCanvas.width, kCanvas.height)));
}

TEST_F(RenderTargetTest, SameSizeAndFormatIsReusedWithoutAnyGLCall) {
    ASSERT_TRUE(ensure(kCanvas));
    const gpu::RenderTarget before = target;
    glcount::Scope counting;
    EXPECT_TRUE(ensure(kCanvas));
    // The summary lists each counted call, so a failure shows what reuse did wrong.
    EXPECT_EQ(glcount::total(), 0u) << glcount::summary();
    EXPECT_EQ(target.fbo, before.fbo);
    EXPECT_EQ(target.texture.id, before.texture.id);
}

TEST_F(RenderTargetTest, OtherFilterOrWrapKeepsTheOldSamplingState) {
    ASSERT_TRUE(ensure(kCanvas, GL_LINEAR, GL_CLAMP_TO_EDGE));
    paint(0.5f);
    const GLuint texture = target.texture.id;
    {
        glcount::Scope counting;
        // Same size and format but other sampling: the test expects no GL call at all, so the
        // texture keeps linear and clamp, and the 0.5 paint stays.
        EXPECT_TRUE(ensure(kCanvas, GL_NEAREST, GL_REPEAT));
        EXPECT_EQ(glcount::total(), 0u) << glcount::summary();
    }
    EXPECT_EQ(target.texture.id, texture);
    EXPECT_EQ(textureParameter(GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    EXPECT_EQ(textureParameter(GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    EXPECT_EQ(textureParameter(GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
    EXPECT_EQ(textureParameter(GL_TEXTURE_WRAP_T), GL_CLAMP_TO_EDGE);
    const std::vector<float> kept = readFramebufferFloat(target.fbo, kCanvas.width, kCanvas.height);
    EXPECT_EQ(kept, std::vector<float>(kept.size(), 0.5f)) << "the paint survives";
}

// One replacement request, named for parameterised test output.
struct ChangeCase {
    const char* name;
    TargetRequest next;
};

// Test names and failure messages show the case by its name.
void PrintTo(const ChangeCase& c, std::ostream* out) { *out << c.name; }

class RenderTargetChangeTest : public RenderTargetTest, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(RenderTargetChangeTest, ReplacesBothObjectsAndStartsCleared) {
    const TargetRequest next = GetParam().next;
    ASSERT_TRUE(ensure(kCanvas));
    paint(0.75f);

    // Counting starts only after the first target exists and is painted, so the counts cover just
    // the replacement.
    glcount::Scope counting;
    glcount::recordCallLog(true);
    ASSERT_TRUE(ensure(next));
    // Counting stops here, so the GL calls made below to verify the result add nothing to the
    // counts and log read next.
    glcount::uninstall();
    EXPECT_EQ(glcount::count("glDeleteFramebuffers"), 1u);
    EXPECT_EQ(glcount::count("glDeleteTextures"), 1u);
    EXPECT_EQ(glcount::count("glGenTextures"), 1u);
    EXPECT_EQ(glcount::count("glGenFramebuffers"), 1u);
    const std::vector<std::string> calls = glcount::callLog();
    ASSERT_GE(calls.size(), 2u);
    // Only the first two calls are checked: the old pair must go, framebuffer first, before
    // anything new is created.
    EXPECT_EQ(calls[0], "glDeleteFramebuffers") << "the framebuffer goes before its texture";
    EXPECT_EQ(calls[1], "glDeleteTextures");

    EXPECT_EQ(target.texture.width, next.width);
    EXPECT_EQ(target.texture.height, next.height);
    EXPECT_EQ(target.texture.internalFormat, next.internalFormat);
    glBindTexture(GL_TEXTURE_2D, target.texture.id);
    GLint width = 0;
    GLint height = 0;
    // Queries level 0 from GL itself rather than trusting the fields on the record.
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(width, next.width);
    EXPECT_EQ(height, next.height);
    EXPECT_TRUE(allZero(readFramebufferFloat(target.fbo, next.width, next.height)));
}

// Wider gives 10 by 4, Taller 8 by 5, OtherFormat keeps 8 by 4 with 8-bit RGBA, so each case
// changes one property.
const ChangeCase kChanges[] = {
    {"Wider", {kCanvas.width + 2, kCanvas.height, kCanvas.internalFormat}},
    {"Taller", {kCanvas.width, kCanvas.height + 1, kCanvas.internalFormat}},
    {"OtherFormat", {kCanvas.width, kCanvas.height, GL_RGBA8}},
};

// The generator names each instance by its case name, for example
// Cases/RenderTargetChangeTest.ReplacesBothObjectsAndStartsCleared/Wider.
INSTANTIATE_TEST_SUITE_P(Cases, RenderTargetChangeTest, ::testing::ValuesIn(kChanges),
                         [](const ::testing::TestParamInfo<ChangeCase>& info) { return std::string(info.param.name); });

TEST_F(RenderTargetTest, UnusableSizeEmptiesAValidTarget) {
    // Zero width, zero height and negative width; each is tried from a fresh valid target and then
    // again from the emptied one.
    const TargetRequest unusable[] = {{0, 4, GL_RGBA16F}, {8, 0, GL_RGBA16F}, {-1, 4, GL_RGBA16F}};
    for (const TargetRequest& request : unusable) {
        SCOPED_TRACE(std::to_string(request.width) + "x" + std::to_string(request.height));
        // Re-created on each pass, because the previous pass left the target empty.
        ASSERT_TRUE(ensure(kCanvas));
        const GLuint oldFramebuffer = target.fbo;
        const GLuint oldTexture = target.texture.id;
        EXPECT_FALSE(ensure(request));
        expectEmpty(target);
        EXPECT_EQ(glIsFramebuffer(oldFramebuffer), GL_FALSE);
        EXPECT_EQ(glIsTexture(oldTexture), GL_FALSE);
        EXPECT_FALSE(ensure(request)) << "still unusable from empty";
        expectEmpty(target);
    }
}

TEST_F(RenderTargetTest, FormatThatCannotBeRenderedToLeavesNothingBound) {
    // Compressed formats can be allocated but never attached for drawing: the framebuffer is incomplete.
    ASSERT_TRUE(ensure(kCanvas));
    glcount::Scope counting;
    // The counts below trace the failure: one glGenFramebuffers shows the new framebuffer was
    // made, so the failure came after allocation, and two deletions of each kind cover the old
    // kCanvas pair plus the new incomplete pair.
    EXPECT_FALSE(ensure({kCanvas.width, kCanvas.height, GL_COMPRESSED_RED_RGTC1}));
    glcount::uninstall();
    expectEmpty(target);
    EXPECT_EQ(glcount::count("glGenFramebuffers"), 1u) << "the failure must come from the completeness check";
    EXPECT_EQ(glcount::count("glDeleteFramebuffers"), 2u);
    EXPECT_EQ(glcount::count("glDeleteTextures"), 2u);
    // After failure the default framebuffer must be bound and no GL error left pending for the
    // caller.
    EXPECT_EQ(getInteger(GL_FRAMEBUFFER_BINDING), 0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(RenderTargetTest, ReleaseDeletesBothAndOfAnEmptyTargetMakesNoGLCall) {
    ASSERT_TRUE(ensure(kCanvas));
    const GLuint framebuffer = target.fbo;
    const GLuint texture = target.texture.id;
    target.release();
    expectEmpty(target);
    EXPECT_EQ(glIsFramebuffer(framebuffer), GL_FALSE);
    EXPECT_EQ(glIsTexture(texture), GL_FALSE);

    // A second release of the same target and a release of one never ensured must both be free of
    // GL calls.
    glcount::Scope counting;
    target.release();
    gpu::RenderTarget neverUsed;
    neverUsed.release();
    EXPECT_EQ(glcount::total(), 0u) << glcount::summary();
}

TEST_F(RenderTargetTest, Rgba16FTargetKeepsValuesOutsideZeroToOne) {
    ASSERT_TRUE(ensure(kCanvas));
    // All four values are exactly representable in 16-bit float, so exact equality is expected and
    // any clamping to [0, 1] would show.
    glClearColor(-1.0f, 2.5f, 3.0f, -0.25f);
    glClear(GL_COLOR_BUFFER_BIT);
    const std::vector<float> read = readFramebufferFloat(target.fbo, kCanvas.width, kCanvas.height);
    // 8 times 4 texels times 4 channels gives 128 floats.
    ASSERT_EQ(read.size(), size_t(kCanvas.width * kCanvas.height * 4));
    for (size_t texel = 0; texel < read.size() / 4; ++texel)
        EXPECT_EQ(std::vector<float>(read.begin() + long(texel * 4), read.begin() + long(texel * 4 + 4)),
                  (std::vector<float>{-1.0f, 2.5f, 3.0f, -0.25f}))
            << "texel " << texel;
}

}  // namespace
}  // namespace gputest
