// Input textures: exact upload, the padding of an oversized allocation, refusals, and untouched bindings.
#include "gl_fixture.h"

#include "ffglhost/host_textures.h"

#include <cstdint>
#include <vector>

namespace {

using ffglhost::InputTexture;
using ffglhost::InputTextureDesc;

// Every byte differs from its neighbours, so a row or channel out of place changes the picture.
std::vector<uint8_t> pattern(GLsizei width, GLsizei height) {
    // Casting to size_t before multiplying computes width*height*4 in size_t rather than in
    // GLsizei.
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4);
    // i / 4 is the texel index. Its term shifts each texel's four channels differently from the
    // next texel's.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>((i * 37 + i / 4 * 11) & 0xFF);
    return pixels;
}

// A named description. A hardware dimension of 0 means the allocation equals the used size.
struct SizeCase {
    const char* name;
    InputTextureDesc desc;
};

// The cases cover padding on neither axis, on both axes, and on the width only. The last is a
// single used texel in a 2x2 allocation, whose other three texels must all be padding.
const SizeCase kSizeCases[] = {
    {"odd size, exact allocation", {37, 19, 0, 0, {255, 0, 255, 255}}},
    {"power-of-two allocation", {37, 19, 64, 32, {255, 0, 255, 255}}},
    {"wider allocation only", {5, 3, 8, 3, {1, 2, 3, 4}}},
    {"one texel", {1, 1, 2, 2, {9, 8, 7, 6}}},
};

TEST_F(GLTest, UploadRoundTripsExactlyAndPadsTheRest) {
    for (const SizeCase& c : kSizeCases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> pixels = pattern(c.desc.width, c.desc.height);
        InputTexture input = ffglhost::createInputTexture(c.desc, pixels);
        ASSERT_NE(input.texture, 0u);

        // A hardware dimension of 0 falls back to the used one. {37, 19, 0, 0} reads back 37x19
        // with no padding, while {5, 3, 8, 3} reads back 8x3 with the last three columns as
        // padding.
        const GLsizei hardwareWidth = c.desc.hardwareWidth ? c.desc.hardwareWidth : c.desc.width;
        const GLsizei hardwareHeight = c.desc.hardwareHeight ? c.desc.hardwareHeight : c.desc.height;
        EXPECT_EQ(input.ffgl.Width, FFUInt32(c.desc.width));
        EXPECT_EQ(input.ffgl.Height, FFUInt32(c.desc.height));
        EXPECT_EQ(input.ffgl.HardwareWidth, FFUInt32(hardwareWidth));
        EXPECT_EQ(input.ffgl.HardwareHeight, FFUInt32(hardwareHeight));
        EXPECT_EQ(input.ffgl.Handle, input.texture);

        // The whole allocation is read, not just the used area, so the padding can be checked too.
        const std::vector<uint8_t> texels = ffglhost::readTextureRGBA8(input.texture, hardwareWidth, hardwareHeight);
        ASSERT_EQ(texels.size(), size_t(hardwareWidth) * size_t(hardwareHeight) * 4);
        int wrong = 0;
        for (GLsizei y = 0; y < hardwareHeight; ++y) {
            for (GLsizei x = 0; x < hardwareWidth; ++x) {
                // A texel is used only when both x and y lie inside the used size. In the
                // one-texel case that is (0, 0) alone.
                const bool used = x < c.desc.width && y < c.desc.height;
                for (int channel = 0; channel < 4; ++channel) {
                    // The source pixels are tightly packed at the used width, while the texels are
                    // packed at the hardware width. For 37x19 in 64x32, texel (1, 1) is source
                    // byte (1*37+1)*4 = 152 but read-back byte (1*64+1)*4 = 260.
                    const uint8_t expected = used ? pixels[(size_t(y) * c.desc.width + x) * 4 + channel]
                                                  : c.desc.padding[channel];
                    if (texels[(size_t(y) * hardwareWidth + x) * 4 + channel] != expected) ++wrong;
                }
            }
        }
        // Mismatches are counted, so a wrong case reports once rather than once per byte.
        EXPECT_EQ(wrong, 0);
        ffglhost::releaseInputTexture(input);
    }
}

// Each description is refused with texture 0 rather than an error. The byte count must equal
// width*height*4 exactly: for 4x4 that is 64, so 63 and 68 are refused. A given allocation must be
// at least the used size on both axes, and 0x0 gives nothing.
TEST_F(GLTest, UnusableDescriptionsGiveNoTexture) {
    struct Case {
        const char* name;
        InputTextureDesc desc;
        size_t bytes;
    };
    const Case cases[] = {
        {"too few bytes", {4, 4, 0, 0, {}}, 4 * 4 * 4 - 1},
        {"too many bytes", {4, 4, 0, 0, {}}, 4 * 4 * 4 + 4},
        {"allocation narrower than used", {4, 4, 2, 4, {}}, 4 * 4 * 4},
        {"allocation lower than used", {4, 4, 4, 2, {}}, 4 * 4 * 4},
        {"empty", {0, 0, 0, 0, {}}, 0},
    };
    for (const Case& c : cases) {
        const InputTexture input = ffglhost::createInputTexture(c.desc, std::vector<uint8_t>(c.bytes, 0));
        EXPECT_EQ(input.texture, 0u) << c.name;
    }
}

// Release must clear both the GL name and the Handle copy in the record that plug-ins are given.
TEST_F(GLTest, ReleaseDeletesTheTextureAndEmptiesTheRecord) {
    InputTexture input = ffglhost::createInputTexture({2, 2, 0, 0, {}}, pattern(2, 2));
    const GLuint name = input.texture;
    ASSERT_TRUE(glIsTexture(name));
    ffglhost::releaseInputTexture(input);
    EXPECT_FALSE(glIsTexture(name));
    EXPECT_EQ(input.texture, 0u);
    EXPECT_EQ(input.ffgl.Handle, 0u);
}

TEST_F(GLTest, TextureHelpersLeaveBindingsAndPixelStoreAlone) {
    GLuint bound = 0;
    glGenTextures(1, &bound);
    glBindTexture(GL_TEXTURE_2D, bound);
    // Both alignments differ from GL's default of 4. With alignment 8, a 3-texel row of 12 bytes
    // would be taken as 16. The test checks only that whatever the helpers use, these settings are
    // back afterwards.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 8);
    glPixelStorei(GL_PACK_ALIGNMENT, 2);

    InputTexture input = ffglhost::createInputTexture({3, 3, 4, 4, {}}, pattern(3, 3));
    ffglhost::readTextureRGBA8(input.texture, 4, 4);

    // readFramebuffer starts at -1, so the check that it reads 0 proves the query wrote it.
    GLint texture = 0, unpack = 0, pack = 0, readFramebuffer = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpack);
    glGetIntegerv(GL_PACK_ALIGNMENT, &pack);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
    EXPECT_EQ(texture, GLint(bound));
    EXPECT_EQ(unpack, 8);
    EXPECT_EQ(pack, 2);
    EXPECT_EQ(readFramebuffer, 0);

    ffglhost::releaseInputTexture(input);
    // Unbinds before deleting the texture this test created for the check.
    glBindTexture(GL_TEXTURE_2D, 0);
    glDeleteTextures(1, &bound);
}

}  // namespace
