// The host's output framebuffer: completeness per format, read-back precision, and binding as a host does.
#include "gl_fixture.h"

#include "ffglhost/host_framebuffer.h"
#include "ffglhost/host_textures.h"

#include <array>
#include <vector>

namespace {

using ffglhost::ColourFormat;
using ffglhost::HostFramebuffer;

// One storage format and what the shared clear reads back as. The byte results are the same for
// every format. -1 clamps to 0 and 3 clamps to 255. 0.25*255 = 63.75 rounds to 64, and 0.5*255 =
// 127.5 rounds to 128.
struct FormatCase {
    const char* name;
    ColourFormat format;
    std::array<float, 4> readBack;  // what clearing to (-1, 0.25, 3, 0.5) reads back as
    std::array<uint8_t, 4> readBackBytes;
};

// Fixed-point storage clamps to 0..1; float storage keeps the values (all exact in half floats).
const FormatCase kFormatCases[] = {
    {"RGBA8", ColourFormat::RGBA8, {0.0f, 64.0f / 255.0f, 1.0f, 128.0f / 255.0f}, {0, 64, 255, 128}},
    {"RGBA16F", ColourFormat::RGBA16F, {-1.0f, 0.25f, 3.0f, 0.5f}, {0, 64, 255, 128}},
    {"RGBA32F", ColourFormat::RGBA32F, {-1.0f, 0.25f, 3.0f, 0.5f}, {0, 64, 255, 128}},
};

// The odd 7x5 size keeps rows from lining up with any power of two.
TEST_F(GLTest, EveryFormatIsCompleteAndReadsBackWhatWasStored) {
    for (const FormatCase& c : kFormatCases) {
        SCOPED_TRACE(c.name);
        HostFramebuffer target = ffglhost::createHostFramebuffer(7, 5, c.format);
        ASSERT_NE(target.framebuffer, 0u);
        EXPECT_TRUE(ffglhost::isComplete(target));
        ffglhost::clearHostFramebuffer(target, -1.0f, 0.25f, 3.0f, 0.5f);

        // Four floats per texel gives 7*5*4 = 140 values. Every texel holds the same clear colour,
        // so value i is checked against component i % 4.
        const std::vector<float> floats = ffglhost::readPixelsFloat(target);
        ASSERT_EQ(floats.size(), size_t{7 * 5 * 4});
        // ASSERT rather than EXPECT ends the test at the first wrong channel instead of reporting
        // up to 140 failures.
        for (size_t i = 0; i < floats.size(); ++i) ASSERT_FLOAT_EQ(floats[i], c.readBack[i % 4]) << "channel " << i;

        const std::vector<uint8_t> bytes = ffglhost::readPixelsRGBA8(target);
        ASSERT_EQ(bytes.size(), size_t{7 * 5 * 4});
        for (size_t i = 0; i < bytes.size(); ++i) ASSERT_EQ(bytes[i], c.readBackBytes[i % 4]) << "channel " << i;

        ffglhost::releaseHostFramebuffer(target);
    }
}

TEST_F(GLTest, BindingAsHostTargetSetsFramebufferAndViewport) {
    HostFramebuffer target = ffglhost::createHostFramebuffer(33, 17);
    // Binding as a host target must set both the draw and the read framebuffer, and a viewport
    // from the origin over the whole 33x17 size.
    ffglhost::bindAsHostTarget(target);
    GLint draw = 0, read = 0, viewport[4] = {};
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(draw, GLint(target.framebuffer));
    EXPECT_EQ(read, GLint(target.framebuffer));
    EXPECT_EQ(viewport[0], 0);
    EXPECT_EQ(viewport[1], 0);
    EXPECT_EQ(viewport[2], 33);
    EXPECT_EQ(viewport[3], 17);

    // A read-back taken while the target is bound must leave the read binding as it found it.
    ffglhost::readPixelsRGBA8(target);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
    EXPECT_EQ(read, GLint(target.framebuffer)) << "reading back keeps the host's binding";

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    ffglhost::releaseHostFramebuffer(target);
}

// An input blitted into the host framebuffer reads back byte for byte: upload and read-back agree on row order.
TEST_F(GLTest, BlittedInputReadsBackUnchanged) {
    const GLsizei width = 37, height = 19;
    std::vector<uint8_t> pixels(size_t(width) * height * 4);
    // i / 148 is the row index, because 37 texels * 4 bytes = 148 bytes per row. Adding it makes
    // each row's bytes differ from every other row's, so a flipped or shifted row cannot read back
    // equal.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 7 + i / 148);
    // The texture is allocated 64x32 but only 37x19 is used. The blit below copies just the used
    // rectangle, so padding never reaches the target.
    ffglhost::InputTexture input = ffglhost::createInputTexture({width, height, 64, 32, {}}, pixels);
    HostFramebuffer target = ffglhost::createHostFramebuffer(width, height);

    GLuint source = 0;
    glGenFramebuffers(1, &source);
    // A temporary read framebuffer over the input texture lets glBlitFramebuffer copy it into the
    // host target. GL_NEAREST over identical rectangles copies texel for texel.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, input.texture, 0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target.framebuffer);
    glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // Unbinds both draw and read targets before the temporary framebuffer is deleted.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &source);

    EXPECT_EQ(ffglhost::readPixelsRGBA8(target), pixels);
    ffglhost::releaseInputTexture(input);
    ffglhost::releaseHostFramebuffer(target);
}

TEST_F(GLTest, ReleaseDeletesFramebufferAndColourTexture) {
    HostFramebuffer target = ffglhost::createHostFramebuffer(4, 4, ColourFormat::RGBA16F);
    // The names are copied before release because release zeroes them in the record.
    // glIsFramebuffer and glIsTexture on the copies then show whether the GL objects themselves
    // are gone.
    const GLuint framebuffer = target.framebuffer, colour = target.colour;
    ASSERT_TRUE(glIsFramebuffer(framebuffer));
    ASSERT_TRUE(glIsTexture(colour));
    ffglhost::releaseHostFramebuffer(target);
    EXPECT_FALSE(glIsFramebuffer(framebuffer));
    EXPECT_FALSE(glIsTexture(colour));
    EXPECT_EQ(target.framebuffer, 0u);
    EXPECT_EQ(target.colour, 0u);
}

// A zero or negative dimension yields a record with framebuffer 0 rather than an error. A
// default-constructed record counts as incomplete.
TEST_F(GLTest, NoFramebufferForAnEmptySize) {
    EXPECT_EQ(ffglhost::createHostFramebuffer(0, 4).framebuffer, 0u);
    EXPECT_EQ(ffglhost::createHostFramebuffer(4, -1).framebuffer, 0u);
    EXPECT_FALSE(ffglhost::isComplete(HostFramebuffer{}));
}

}  // namespace
