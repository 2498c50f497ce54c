/*
 * Checks gpu::Texture against a live GL context from the GLTest fixture. The tests confirm that
 * create uploads pixels in the format and type the caller describes, keeps float values outside
 * 0..1 and sets the requested filter, wrap and single mip level. They also confirm that create
 * leaves the same binding, alignment and unpack-buffer state whether it succeeds or refuses, and
 * that a refusal leaves an empty record and no pending GL error. Texel values are read back as
 * floats through readTextureFloat, and the GL calls made by create and release are tallied with
 * glcount.
 */
#include "gl_fixture.h"

#include "gpu/texture.h"

#include <array>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace gputest {
namespace {

using Rgba = std::array<float, 4>;

using TextureTest = GLTest;

// All four fields at zero is the empty record that release and a refused create must leave. `what`
// labels each failed check.
void expectEmpty(const gpu::Texture& texture, const std::string& what) {
    EXPECT_EQ(texture.id, 0u) << what;
    EXPECT_EQ(texture.width, 0) << what;
    EXPECT_EQ(texture.height, 0) << what;
    EXPECT_EQ(texture.internalFormat, 0u) << what;
}

// Binds on whichever unit is active, then binds 0 again. Callers therefore lose that unit's
// binding. The -1 start value shows up if the query writes nothing.
GLint textureParameter(GLuint texture, GLenum parameter) {
    glBindTexture(GL_TEXTURE_2D, texture);
    GLint value = -1;
    glGetTexParameteriv(GL_TEXTURE_2D, parameter, &value);
    glBindTexture(GL_TEXTURE_2D, 0);
    return value;
}

// An odd width, so rows of one-byte texels are not 4-byte aligned: the upload must not assume they are.
constexpr GLsizei kWidth = 5;
constexpr GLsizei kHeight = 3;
// 15 texels. A row of R8 data is 5 bytes, so with GL's default unpack alignment of 4 the rows
// would be read 8 bytes apart, and every row after the first would shift.
constexpr int kTexels = kWidth * kHeight;

// internalFormat is what the texture stores, while format and type describe the client bytes in
// pixels. expected gives the RGBA that texel index should read back as.
struct UploadCase {
    const char* name;
    GLenum internalFormat;
    GLenum format;
    GLenum type;
    std::vector<uint8_t> pixels;
    // Red-only formats read back with green and blue 0 and alpha 1, which is why the red cases
    // expect {r, 0, 0, 1}.
    std::function<Rgba(int texel)> expected;
};

// Test names and failure messages show the case by its name.
void PrintTo(const UploadCase& c, std::ostream* out) { *out << c.name; }

// Produces 7 + index*step, truncated to a byte. No caller here wraps: red (step 13) tops out at
// 7+14*13 = 189, and rgba (step 3, 60 bytes) at 7+59*3 = 184.
std::vector<uint8_t> bytes(int count, int step) {
    std::vector<uint8_t> values(size_t(count), 0);
    for (int index = 0; index < count; ++index) values[size_t(index)] = uint8_t(7 + index * step);
    return values;
}

template <typename Value>
std::vector<uint8_t> asBytes(const std::vector<Value>& values) {
    std::vector<uint8_t> raw(values.size() * sizeof(Value));
    std::memcpy(raw.data(), values.data(), raw.size());
    return raw;
}

std::vector<UploadCase> uploadCases() {
    const std::vector<uint8_t> red = bytes(kTexels, 13);
    const std::vector<uint8_t> rgba = bytes(kTexels * 4, 3);
    std::vector<float> floats(kTexels);
    // Runs from -2.0 at texel 0 to 5.0 at texel 14 in halves, mostly outside 0..1. Every value is
    // exact in 32-bit float.
    for (int texel = 0; texel < kTexels; ++texel) floats[size_t(texel)] = -2.0f + 0.5f * float(texel);
    return {
        {"R8FromRedBytes", GL_R8, GL_RED, GL_UNSIGNED_BYTE, red,
         [red](int texel) { return Rgba{red[size_t(texel)] / 255.0f, 0, 0, 1}; }},
        // With pixels present the caller's GL_RGBA stands: red comes from every fourth byte.
        {"R8FromRgbaBytes", GL_R8, GL_RGBA, GL_UNSIGNED_BYTE, rgba,
         [rgba](int texel) { return Rgba{rgba[size_t(texel) * 4] / 255.0f, 0, 0, 1}; }},
        // ...and the caller's GL_UNSIGNED_BYTE stands for a float format.
        {"Rgba16FFromRgbaBytes", GL_RGBA16F, GL_RGBA, GL_UNSIGNED_BYTE, rgba,
         [rgba](int texel) {
             Rgba value;
             // Each channel comes from its own byte. For example, texel 2 channel 1 is rgba[9] =
             // 7+9*3 = 34, so the expected value is 34/255.
             for (size_t channel = 0; channel < 4; ++channel) value[channel] = rgba[size_t(texel) * 4 + channel] / 255.0f;
             return value;
         }},
        {"R32FFromRedFloats", GL_R32F, GL_RED, GL_FLOAT, asBytes(floats),
         [floats](int texel) { return Rgba{floats[size_t(texel)], 0, 0, 1}; }},
    };
}

// Combines the GL context fixture with the UploadCase parameter for TEST_P.
class TextureUploadTest : public GLTest, public ::testing::WithParamInterface<UploadCase> {};

TEST_P(TextureUploadTest, PixelsArriveAsTheCallerDescribedThem) {
    const UploadCase& c = GetParam();
    gpu::Texture texture;
    // format and type describe c.pixels, which create must upload as given, whatever
    // internalFormat is.
    ASSERT_TRUE(texture.create(kWidth, kHeight, c.internalFormat, GL_NEAREST, GL_CLAMP_TO_EDGE, c.pixels.data(),
                               c.format, c.type));
    EXPECT_EQ(texture.width, kWidth);
    EXPECT_EQ(texture.height, kHeight);
    EXPECT_EQ(texture.internalFormat, c.internalFormat);

    const std::vector<float> read = readTextureFloat(texture.id, kWidth, kHeight);
    // Four floats per texel, so a short read fails here instead of indexing past the end below.
    ASSERT_EQ(read.size(), size_t(kTexels) * 4);
    for (int texel = 0; texel < kTexels; ++texel) {
        const Rgba expected = c.expected(texel);
        // The tolerance 1e-3 is under a quarter of one 8-bit step (1/255 ≈ 0.0039), so a
        // neighbouring byte value fails.
        for (size_t channel = 0; channel < 4; ++channel)
            EXPECT_NEAR(read[size_t(texel) * 4 + channel], expected[channel], 1e-3f)
                << "texel " << texel << " channel " << channel;
    }
    texture.release();
}

// Each generated test takes its case's name. The names here are unique and use only letters and
// digits, as gtest requires.
INSTANTIATE_TEST_SUITE_P(Cases, TextureUploadTest, ::testing::ValuesIn(uploadCases()),
                         [](const ::testing::TestParamInfo<UploadCase>& info) { return std::string(info.param.name); });

TEST_F(TextureTest, FloatFormatsKeepValuesOutsideZeroToOne) {
    // Every value is exactly representable in half float too (100 = 1.5625·2^6, -64 = -2^6), so
    // exact equality holds for GL_RGBA16F as well as GL_RGBA32F.
    const std::vector<float> pixels = {-1.0f, 2.5f, 3.0f, -0.25f, 100.0f, -64.0f, 0.5f, 1.75f};
    for (const GLenum internalFormat : {GLenum(GL_RGBA16F), GLenum(GL_RGBA32F)}) {
        SCOPED_TRACE(internalFormat == GL_RGBA16F ? "GL_RGBA16F" : "GL_RGBA32F");
        gpu::Texture texture;
        // 2×1 RGBA texels, which is exactly the 8 floats above.
        ASSERT_TRUE(texture.create(2, 1, internalFormat, GL_NEAREST, GL_CLAMP_TO_EDGE, pixels.data(), GL_RGBA, GL_FLOAT));
        EXPECT_EQ(readTextureFloat(texture.id, 2, 1), pixels);
        texture.release();
    }
}

TEST_F(TextureTest, SamplingStateIsTheRequestedOne) {
    struct Sampling {
        GLint filter;
        GLint wrap;
    };
    for (const Sampling sampling : {Sampling{GL_NEAREST, GL_REPEAT}, Sampling{GL_LINEAR, GL_CLAMP_TO_EDGE}}) {
        SCOPED_TRACE("filter " + std::to_string(sampling.filter) + " wrap " + std::to_string(sampling.wrap));
        gpu::Texture texture;
        // nullptr pixels makes create allocate storage without an upload, enough to inspect the
        // sampling state.
        ASSERT_TRUE(texture.create(4, 4, GL_RGBA8, sampling.filter, sampling.wrap, nullptr, GL_RGBA, GL_UNSIGNED_BYTE));
        EXPECT_EQ(textureParameter(texture.id, GL_TEXTURE_MIN_FILTER), sampling.filter);
        EXPECT_EQ(textureParameter(texture.id, GL_TEXTURE_MAG_FILTER), sampling.filter);
        EXPECT_EQ(textureParameter(texture.id, GL_TEXTURE_WRAP_S), sampling.wrap);
        EXPECT_EQ(textureParameter(texture.id, GL_TEXTURE_WRAP_T), sampling.wrap);
        // GL's default max level is 1000; the test expects create to lower it to 0 so that the
        // single level is the whole texture.
        EXPECT_EQ(textureParameter(texture.id, GL_TEXTURE_MAX_LEVEL), 0) << "single level: no mipmaps to sample";
        texture.release();
    }
}

struct SideEffectCase {
    const char* name;
    GLenum internalFormat;
    bool withPixels;
    bool succeeds;
    bool hostUnpackBuffer = false;  // a 16-byte pixel-unpack buffer bound before, as a host may leave it
};

TEST_F(TextureTest, LeavesUnpackAlignment4AndTexture0BoundOnTheActiveUnit) {
    // 64 bytes of 200, four times the 16-byte host buffer. The readback below sees 200/255 only if
    // the upload read client memory rather than an offset into that buffer.
    const std::vector<uint8_t> pixels(4 * 4 * 4, 200);
    const SideEffectCase cases[] = {
        {"without pixels", GL_RGBA8, false, true},
        {"with pixels", GL_RGBA8, true, true},
        {"rejected internal format", 0x1234, false, false},
        {"without pixels, the host's unpack buffer bound", GL_RGBA16F, false, true, true},
        {"with pixels, the host's unpack buffer bound", GL_RGBA8, true, true, true},
    };
    // One buffer is made for all cases and then unbound, so it is bound only in cases that set
    // hostUnpackBuffer.
    GLuint unpackBuffer = 0;
    glGenBuffers(1, &unpackBuffer);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, unpackBuffer);
    glBufferData(GL_PIXEL_UNPACK_BUFFER, 16, nullptr, GL_STREAM_DRAW);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    for (const SideEffectCase& c : cases) {
        SCOPED_TRACE(c.name);
        GLuint unit0Texture = 0;
        GLuint unit3Texture = 0;
        glGenTextures(1, &unit0Texture);
        glGenTextures(1, &unit3Texture);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, unit0Texture);
        // Unit 3 is left active, so the checks can tell create left the active unit where the
        // caller put it, and that unit 0's binding survived.
        glActiveTexture(GL_TEXTURE3);
        glBindTexture(GL_TEXTURE_2D, unit3Texture);
        // 2 is neither 1 nor GL's default 4, so reading 4 afterwards shows create sets the
        // alignment to 4 itself rather than keeping the value it found.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 2);
        const GLuint hostBuffer = c.hostUnpackBuffer ? unpackBuffer : 0;
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, hostBuffer);

        gpu::Texture texture;
        EXPECT_EQ(texture.create(4, 4, c.internalFormat, GL_LINEAR, GL_CLAMP_TO_EDGE,
                                 c.withPixels ? pixels.data() : nullptr, GL_RGBA, GL_UNSIGNED_BYTE),
                  c.succeeds);
        EXPECT_EQ(getInteger(GL_ACTIVE_TEXTURE), GL_TEXTURE3);
        // The active unit now binds 0, so unit3Texture is no longer bound there even though create
        // made its own texture on that unit.
        EXPECT_EQ(getInteger(GL_TEXTURE_BINDING_2D), 0);
        EXPECT_EQ(getInteger(GL_UNPACK_ALIGNMENT), 4);
        EXPECT_EQ(textureBoundOnUnit(0), GLint(unit0Texture)) << "other units are not touched";
        EXPECT_EQ(getInteger(GL_PIXEL_UNPACK_BUFFER_BINDING), GLint(hostBuffer)) << "the host's binding is back";
        // Unbound before the readback and before the next case, which binds the buffer again only
        // if it asks for it.
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
        if (c.succeeds && c.withPixels) {
            const std::vector<float> read = readTextureFloat(texture.id, 4, 4);
            // front() is the red channel of texel 0.
            EXPECT_NEAR(read.front(), 200.0f / 255.0f, 1e-3f) << "the pixels came from client memory";
        }

        texture.release();
        glDeleteTextures(1, &unit0Texture);
        // Both helper textures are deleted every case, so each case starts from fresh names.
        glDeleteTextures(1, &unit3Texture);
    }
    glDeleteBuffers(1, &unpackBuffer);
}

// One refusal to trigger: the size or format passed to create and the number of textures create is
// expected to generate before refusing.
struct RejectedCase {
    const char* name;
    GLint width;
    GLint height;
    GLenum internalFormat;
    uint64_t texturesGenerated;  // 0: refused before any GL object is made
};

TEST_F(TextureTest, RejectedCreateLeavesAnEmptyRecordAndNoGLError) {
    const RejectedCase cases[] = {
        {"zero width", 0, 4, GL_RGBA8, 0},
        {"zero height", 4, 0, GL_RGBA8, 0},
        {"negative width", -2, 4, GL_RGBA8, 0},
        {"invalid internal format", 4, 4, 0x1234, 1},
        {"depth format from colour data", 4, 4, GL_DEPTH_COMPONENT24, 1},
    };
    for (const RejectedCase& c : cases) {
        SCOPED_TRACE(c.name);
        gpu::Texture texture;
        // A valid texture is held first, so each refusal must also delete it. The expected delete
        // count is therefore 1 plus whatever the refused call generated.
        ASSERT_TRUE(texture.create(2, 2, GL_RGBA8, GL_LINEAR, GL_CLAMP_TO_EDGE, nullptr, GL_RGBA, GL_UNSIGNED_BYTE));
        const GLuint previous = texture.id;

        glcount::Scope counting;
        EXPECT_FALSE(texture.create(c.width, c.height, c.internalFormat, GL_LINEAR, GL_CLAMP_TO_EDGE, nullptr, GL_RGBA,
                                    GL_UNSIGNED_BYTE));
        // Counting stops before the checks, so the tally covers only the refused create.
        glcount::uninstall();

        expectEmpty(texture, c.name);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        // A size refusal generates nothing. A format refusal generates one texture and deletes it
        // again.
        EXPECT_EQ(glcount::count("glGenTextures"), c.texturesGenerated);
        EXPECT_EQ(glcount::count("glDeleteTextures"), 1 + c.texturesGenerated)
            << "the previous texture and any new one are deleted";
        // Checked only when nothing new was generated, because a texture made by the refused call
        // may be given the previous id again.
        if (c.texturesGenerated == 0) {
            EXPECT_EQ(glIsTexture(previous), GL_FALSE);
        }
    }
}

TEST_F(TextureTest, AnErrorPendingBeforehandDoesNotFailTheCreate) {
    // GL_RGBA is not a valid bind target, so this leaves GL_INVALID_ENUM pending.
    glBindTexture(GL_RGBA, 0);  // GL_INVALID_ENUM, left for create to find
    gpu::Texture texture;
    EXPECT_TRUE(texture.create(4, 4, GL_RGBA8, GL_LINEAR, GL_CLAMP_TO_EDGE, nullptr, GL_RGBA, GL_UNSIGNED_BYTE));
    EXPECT_NE(texture.id, 0u);
    // The earlier error must not still be pending afterwards either.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    texture.release();
}

// Counting covers only the second create, which must delete exactly the one 2×2 texture it
// replaces.
TEST_F(TextureTest, CreateReplacesAndReleaseDeletesTheHeldTexture) {
    gpu::Texture texture;
    ASSERT_TRUE(texture.create(2, 2, GL_RGBA8, GL_LINEAR, GL_CLAMP_TO_EDGE, nullptr, GL_RGBA, GL_UNSIGNED_BYTE));
    {
        glcount::Scope counting;
        ASSERT_TRUE(texture.create(3, 5, GL_RGBA16F, GL_LINEAR, GL_CLAMP_TO_EDGE, nullptr, GL_RGBA, GL_UNSIGNED_BYTE));
        EXPECT_EQ(glcount::count("glDeleteTextures"), 1u);
    }
    EXPECT_EQ(texture.width, 3);
    EXPECT_EQ(texture.height, 5);
    EXPECT_EQ(texture.internalFormat, GLenum(GL_RGBA16F));

    const GLuint held = texture.id;
    texture.release();
    expectEmpty(texture, "after release");
    EXPECT_EQ(glIsTexture(held), GL_FALSE);

    // Releasing an already empty record must make no GL call at all.
    glcount::Scope counting;
    texture.release();
    EXPECT_EQ(glcount::total(), 0u) << "releasing an empty record: " << glcount::summary();
}

TEST_F(TextureTest, BindTextureLeavesTheUnitActive) {
    gpu::Texture texture;
    ASSERT_TRUE(texture.create(2, 2, GL_RGBA8, GL_LINEAR, GL_CLAMP_TO_EDGE, nullptr, GL_RGBA, GL_UNSIGNED_BYTE));
    // Unlike create, bindTexture leaves the unit it binds on active; here that is GL_TEXTURE5.
    gpu::bindTexture(5, texture.id);
    EXPECT_EQ(getInteger(GL_ACTIVE_TEXTURE), GL_TEXTURE5);
    EXPECT_EQ(getInteger(GL_TEXTURE_BINDING_2D), GLint(texture.id));
    gpu::bindTexture(5, 0);
    EXPECT_EQ(getInteger(GL_TEXTURE_BINDING_2D), 0);
    texture.release();
}

}  // namespace
}  // namespace gputest
