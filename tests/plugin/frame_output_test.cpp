// What lands in the host's framebuffer: the input passed through unchanged, Morvanith's own mix with the
// input, a source's transparent black, and frames that fail or throw.
#include "frame_submission.h"
#include "gl_state_audit.h"
#include "pictures.h"
#include "plugin_gl_test.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace plugintest {
namespace {

// Parameter numbers used below; the traces name 17 and 23 as Morvanith's "Dry Wet" and "FX
// Opacity", and 0 is the throwing fixture's switch, read as on above 0.5.
constexpr FFUInt32 kDryWet = 17;
constexpr FFUInt32 kFxOpacity = 23;
constexpr FFUInt32 kThrow = 0;

// width and height give the part of the texture the picture fills; hardwareWidth and
// hardwareHeight give the size of the texture that holds it.
struct InputGeometry {
    const char* name;
    GLsizei width;
    GLsizei height;
    GLsizei hardwareWidth;
    GLsizei hardwareHeight;
};

// The fixture never gets ready, so every frame is the framework's pass-through.
TEST_F(PluginGLTest, PassThroughShowsExactlyTheUsedPartOfTheInput)
{
    const InputGeometry cases[] = {
        {"the whole texture", kFrameWidth, kFrameHeight, 0, 0},
        {"1280x720 in 2048x1024", 1280, 720, 2048, 1024},
        {"37x19 in 64x32", 37, 19, 64, 32},
    };
    FFInstanceID id = instantiate(PluginFile::FailedBuildFixture);
    ASSERT_NE(id, nullptr);
    // Each case uses a fresh input and a target the size of the used part, so every output pixel
    // has to come from exactly one used texel: for 37x19 in 64x32 the lookup must scale by 37/64
    // and 19/32, or texels outside the picture or stretched rows show up.
    for (const InputGeometry& c : cases) {
        SCOPED_TRACE(c.name);
        const Pixels picture = testPicture(c.width, c.height);
        ffglhost::InputTextureDesc desc;
        desc.width = c.width;
        desc.height = c.height;
        desc.hardwareWidth = c.hardwareWidth;
        desc.hardwareHeight = c.hardwareHeight;
        const auto& source = input(desc, picture);
        const auto& output = target(c.width, c.height);
        ASSERT_EQ(frame(PluginFile::FailedBuildFixture, id, &source, output), ffgl::kSuccess);
        EXPECT_TRUE(picturesMatch(ffglhost::readPixelsRGBA8(output), picture, c.width));
    }
}

// The input fills 32 of 64 columns, but the copy sent to the plug-in says HardwareWidth 0; the
// expected picture is the whole 64x32 texture, so with 0 the pass-through shows every column
// instead of only the used half.
TEST_F(PluginGLTest, HardwareWidthZeroShowsTheWholeTexture)
{
    constexpr GLsizei kWidth = 64;
    constexpr GLsizei kHeight = 32;
    ffglhost::InputTextureDesc desc;
    desc.width = kWidth / 2;
    desc.height = kHeight;
    desc.hardwareWidth = kWidth;
    const auto& source = input(desc, testPicture(kWidth / 2, kHeight));
    // Read back at the full texture size, so the expected picture includes whatever the columns
    // beyond the 32-wide picture hold.
    const Pixels wholeTexture = ffglhost::readTextureRGBA8(source.texture, kWidth, kHeight);
    // The copy changes only the FFGL record; source itself stays as created.
    ffglhost::InputTexture unknownHardwareWidth = source;
    unknownHardwareWidth.ffgl.HardwareWidth = 0;

    FFInstanceID id = instantiate(PluginFile::FailedBuildFixture);
    ASSERT_NE(id, nullptr);
    const auto& output = target(kWidth, kHeight);
    ASSERT_EQ(frame(PluginFile::FailedBuildFixture, id, &unknownHardwareWidth, output), ffgl::kSuccess);
    EXPECT_TRUE(picturesMatch(ffglhost::readPixelsRGBA8(output), wholeTexture, kWidth));
}

struct MixCase {
    float dryWet;
    float opacity;
    float inputShare;  // of every channel, alpha included
    // Passed to picturesMatch as the allowed difference; the exact cases use 0.
    int tolerance;
};

TEST_F(PluginGLTest, MorvanithWithoutWetPaintShowsTheInputAtItsOpacity)
{
    useRangedValues(PluginFile::Morvanith);
    const ffglhost::PluginLibrary& morvanith = plugin(PluginFile::Morvanith);
    const Pixels picture = testPicture(kFrameWidth, kFrameHeight);
    const auto& source = input(kFrameWidth, kFrameHeight, picture);
    const auto& output = target();
    FFInstanceID id = instantiate(PluginFile::Morvanith);
    ASSERT_NE(id, nullptr);
    // Below full opacity the pass-through fallback cannot pass for the effect.
    const MixCase cases[] = {{0.0f, 1.0f, 1.0f, 1}, {0.0f, 0.5f, 0.5f, 1}, {0.0f, 0.0f, 0.0f, 0}};
    for (const MixCase& c : cases) {
        SCOPED_TRACE("\"Dry Wet\" " + std::to_string(c.dryWet) + ", \"FX Opacity\" " + std::to_string(c.opacity));
        // Both parameters are set before every frame because the cases share one instance, so each
        // case overrides the one before.
        ASSERT_EQ(morvanith.setFloatParameter(id, kDryWet, c.dryWet), ffgl::kSuccess);
        ASSERT_EQ(morvanith.setFloatParameter(id, kFxOpacity, c.opacity), ffgl::kSuccess);
        ASSERT_EQ(frame(PluginFile::Morvanith, id, &source, output), ffgl::kSuccess);
        EXPECT_TRUE(picturesMatch(ffglhost::readPixelsRGBA8(output), scaledPicture(picture, c.inputShare),
                                  kFrameWidth, c.tolerance));
    }
}

// A clear is not limited to the viewport: a host viewport over part of the framebuffer still leaves all
// of it transparent black.
TEST_F(PluginGLTest, SourceThatIsNotReadyClearsToTransparentBlack)
{
    FFInstanceID id = instantiate(PluginFile::SourceFixture);
    ASSERT_NE(id, nullptr);
    const auto& output = target();
    // The second viewport covers 16x8 pixels at (8, 4), yet the expected picture is the whole
    // framebuffer in transparent black.
    const Viewport viewports[] = {fullViewport(output), {8, 4, 16, 8}};
    for (const Viewport& viewport : viewports) {
        SCOPED_TRACE("viewport " + std::to_string(viewport[2]) + "x" + std::to_string(viewport[3]));
        // Opaque red first, so any pixel the source leaves undrawn shows up as red instead of
        // black.
        ffglhost::clearHostFramebuffer(output, 1.0f, 0.0f, 0.0f, 1.0f);
        // A source takes no input, so the frame carries nullptr in the input's place.
        ASSERT_EQ(submitFrame(plugin(PluginFile::SourceFixture), id, {nullptr, &output, viewport}), ffgl::kSuccess);
        EXPECT_TRUE(picturesMatch(ffglhost::readPixelsRGBA8(output), filledPicture(kFrameWidth, kFrameHeight, {}),
                                  kFrameWidth));
    }
}

// Frame records without a usable input make an effect fail before it touches GL: the host's pixels and
// its (careless) state stay exactly as they were.
struct BadRecordCase {
    const char* name;
    std::function<FFUInt32(const ffglhost::PluginLibrary&, FFInstanceID, FFGLTextureStruct*, GLuint)> send;
};

TEST_F(PluginGLTest, FrameRecordsWithoutInputFailWithoutTouchingGL)
{
    using ffglhost::PluginLibrary;
    const BadRecordCase cases[] = {
        {"no record", [](const PluginLibrary& p, FFInstanceID id, FFGLTextureStruct*, GLuint) {
             // The frame value is a null pointer, so there is no record to read at all.
             return p.call(ffgl::kProcessOpenGL, ffglhost::mixedFromPointer(nullptr), id).UIntValue;
         }},
        {"input count 0", [](const PluginLibrary& p, FFInstanceID id, FFGLTextureStruct* texture, GLuint fbo) {
             FFGLTextureStruct* inputs[] = {texture};
             // A valid input array is present, but the count says it holds none.
             ProcessOpenGLStruct record{0, inputs, fbo};
             return p.processOpenGL(id, record);
         }},
        {"null input array", [](const PluginLibrary& p, FFInstanceID id, FFGLTextureStruct*, GLuint fbo) {
             ProcessOpenGLStruct record{1, nullptr, fbo};
             return p.processOpenGL(id, record);
         }},
        {"null first input", [](const PluginLibrary& p, FFInstanceID id, FFGLTextureStruct* texture, GLuint fbo) {
             // The first of two inputs is null while the second is a real texture, so only the
             // first input is checked for.
             return p.processOpenGL(id, {nullptr, texture}, fbo);
         }},
    };
    const Pixels picture = testPicture(kFrameWidth, kFrameHeight);
    ffglhost::InputTexture source = input(kFrameWidth, kFrameHeight, picture);
    const auto& output = target();
    const Pixels blue = filledPicture(kFrameWidth, kFrameHeight, {0, 0, 255, 255});
    // Both a real effect and the fixture that never gets ready must refuse these records the same
    // way.
    for (PluginFile file : {PluginFile::Morvanith, PluginFile::FailedBuildFixture}) {
        FFInstanceID id = instantiate(file);
        ASSERT_NE(id, nullptr);
        for (const BadRecordCase& c : cases) {
            SCOPED_TRACE(std::string(environmentVariableOf(file)) + ", " + c.name);
            ffglhost::clearHostFramebuffer(output, 0.0f, 0.0f, 1.0f, 1.0f);
            glBindFramebuffer(GL_FRAMEBUFFER, output.framebuffer);
            glViewport(0, 0, output.width, output.height);
            leaveHostStateDirty();
            // The snapshot is taken after the state has been dirtied, so the comparison demands
            // that the host's careless state comes back unchanged, not GL's defaults.
            const GLStateSnapshot before = captureGLState();
            // Each record must answer kFail, leave the blue picture, and leave the snapshot
            // unchanged.
            EXPECT_EQ(c.send(plugin(file), id, &source.ffgl, output.framebuffer), ffgl::kFail);
            const std::vector<std::string> changed = stateDifferences(captureGLState(), before);
            EXPECT_TRUE(changed.empty()) << "the frame changed GL state:\n" << joinLines(changed);
            EXPECT_TRUE(picturesMatch(ffglhost::readPixelsRGBA8(output), blue, kFrameWidth));
        }
        // The failures ran no first-frame set-up and left nothing behind: a proper frame works as usual.
        EXPECT_EQ(submitFrame(plugin(file), id, {&source, &output, fullViewport(output)}), ffgl::kSuccess)
            << environmentVariableOf(file);
    }
}

TEST_F(PluginGLTest, EmptyViewportFailsAndDrawsNothing)
{
    useRangedValues(PluginFile::Morvanith);
    const ffglhost::PluginLibrary& morvanith = plugin(PluginFile::Morvanith);
    const Pixels picture = testPicture(kFrameWidth, kFrameHeight);
    const auto& source = input(kFrameWidth, kFrameHeight, picture);
    const auto& output = target();
    const Pixels blue = filledPicture(kFrameWidth, kFrameHeight, {0, 0, 255, 255});
    FFInstanceID id = instantiate(PluginFile::Morvanith);
    ASSERT_NE(id, nullptr);
    ASSERT_EQ(morvanith.setFloatParameter(id, kDryWet, 0.0f), ffgl::kSuccess);
    // Zero width, zero height, and both zero at an offset: each must fail without touching the
    // blue picture.
    const Viewport empties[] = {{0, 0, 0, kFrameHeight}, {0, 0, kFrameWidth, 0}, {5, 5, 0, 0}};
    for (const Viewport& empty : empties) {
        SCOPED_TRACE("viewport " + std::to_string(empty[2]) + "x" + std::to_string(empty[3]));
        ffglhost::clearHostFramebuffer(output, 0.0f, 0.0f, 1.0f, 1.0f);
        EXPECT_EQ(submitFrame(morvanith, id, {&source, &output, empty}), ffgl::kFail);
        EXPECT_TRUE(picturesMatch(ffglhost::readPixelsRGBA8(output), blue, kFrameWidth));
    }
    // After three failed frames the same instance must still succeed with a full viewport, and
    // with "Dry Wet" at 0 its output matches the input within 1.
    EXPECT_EQ(submitFrame(morvanith, id, {&source, &output, fullViewport(output)}), ffgl::kSuccess);
    EXPECT_TRUE(picturesMatch(ffglhost::readPixelsRGBA8(output), picture, kFrameWidth, 1));
}

// A host's pixel-store state is its own: whatever it keeps set for its transfers, Morvanith's first frame
// (which creates canvases and uploads the renderer probe's texel from client memory) paints as it paints
// for a host at GL's defaults, reads nothing out of bounds, and hands every setting back.
TEST_F(PluginGLTest, MorvanithPaintsWhateverPixelStoreStateTheHostKeeps)
{
    const ffglhost::PluginLibrary& morvanith = plugin(PluginFile::Morvanith);
    const Pixels picture = testPicture(kFrameWidth, kFrameHeight);
    const auto& source = input(kFrameWidth, kFrameHeight, picture);
    const auto& plainOutput = target();
    const auto& hostOutput = target();
    GLuint unpackBuffer = 0;
    glGenBuffers(1, &unpackBuffer);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, unpackBuffer);
    // 16 bytes with no data; while it stays bound, a pixel upload takes its pointer as an offset
    // into this buffer instead of reading client memory.
    glBufferData(GL_PIXEL_UNPACK_BUFFER, 16, nullptr, GL_STREAM_DRAW);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);

    struct StoreCase {
        const char* name;
        GLuint unpackBuffer;
        std::vector<std::pair<GLenum, GLint>> settings;
    };
    const StoreCase cases[] = {
        {"a small pixel-unpack buffer bound", unpackBuffer, {}},
        {"unpack rows of 1920 pixels, 100 skipped", 0, {{GL_UNPACK_ROW_LENGTH, 1920}, {GL_UNPACK_SKIP_ROWS, 100}}},
        {"one unpack pixel skipped", 0, {{GL_UNPACK_SKIP_PIXELS, 1}}},
        {"unpack image height and skipped images", 0, {{GL_UNPACK_IMAGE_HEIGHT, 300}, {GL_UNPACK_SKIP_IMAGES, 2}}},
        {"unpack alignment 8", 0, {{GL_UNPACK_ALIGNMENT, 8}}},
        {"unpacked bytes swapped", 0, {{GL_UNPACK_SWAP_BYTES, 1}}},
        {"unpack LSB first", 0, {{GL_UNPACK_LSB_FIRST, 1}}},
        {"pack rows of 1920 pixels, bytes swapped", 0, {{GL_PACK_ROW_LENGTH, 1920}, {GL_PACK_SKIP_ROWS, 100},
                                                        {GL_PACK_SWAP_BYTES, 1}}},
    };

    // The first frame of an instance starts its canvas from the input whatever the clock says, so two
    // instances paint it alike.
    FFInstanceID plain = instantiate(PluginFile::Morvanith);
    ASSERT_NE(plain, nullptr);
    ASSERT_EQ(submitFrame(morvanith, plain, {&source, &plainOutput, fullViewport(plainOutput)}), ffgl::kSuccess);
    const Pixels painted = ffglhost::readPixelsRGBA8(plainOutput);
    // If the default look left the input unchanged, matching painted could not show that the
    // host's settings were ignored.
    ASSERT_FALSE(picturesMatch(painted, picture, kFrameWidth)) << "the default look changes the picture";

    for (const StoreCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh instance per case makes every frame a first frame, the one that creates canvases
        // and uploads the probe's texel.
        FFInstanceID id = instantiate(PluginFile::Morvanith);
        ASSERT_NE(id, nullptr);
        HostFrame frame{&source, &hostOutput, fullViewport(hostOutput)};
        frame.pixelStore.unpackBuffer = c.unpackBuffer;
        frame.pixelStore.settings = c.settings;
        ffglhost::clearHostFramebuffer(hostOutput, 0.0f, 0.0f, 1.0f, 1.0f);
        ASSERT_EQ(submitFrame(morvanith, id, frame), ffgl::kSuccess);
        const std::vector<std::string> wrong =
            stateDifferences(captureGLState(), stateHostMustFind(hostOutput.framebuffer, frame.viewport, 0, frame.pixelStore));
        EXPECT_TRUE(wrong.empty()) << "GL state after the frame:\n" << joinLines(wrong);
        // Pixel store goes back to defaults before the readback, so pack settings such as
        // GL_PACK_ROW_LENGTH 1920 cannot distort the read itself.
        applyHostPixelStore(HostPixelStore{});
        EXPECT_TRUE(picturesMatch(ffglhost::readPixelsRGBA8(hostOutput), painted, kFrameWidth))
            << "the frame did not paint as it does at GL's defaults";
        // Each case removes its instance once its frame is checked.
        EXPECT_EQ(deinstantiate(id), ffgl::kSuccess);
    }
    glDeleteBuffers(1, &unpackBuffer);
}

// The fixture scribbles green over a one-pixel viewport and scissor before it throws; otherwise it shows
// the input at half opacity.
TEST_F(PluginGLTest, RenderThatThrowsCostsOnlyThatFrame)
{
    const ffglhost::PluginLibrary& fixture = plugin(PluginFile::ThrowingFixture);
    const Pixels picture = testPicture(kFrameWidth, kFrameHeight);
    const Pixels halfPicture = scaledPicture(picture, 0.5f);
    const auto& source = input(kFrameWidth, kFrameHeight, picture);
    const auto& output = target();
    FFInstanceID id = instantiate(PluginFile::ThrowingFixture);
    ASSERT_NE(id, nullptr);
    struct Step {
        float throwing;
        const Pixels* expected;
        int tolerance;
    };
    // The frames run calm, throwing, throwing again, then calm: a throwing frame must show the
    // input unchanged with no green and tolerance 0, and the last frame must show the half-opacity
    // picture again.
    const Step steps[] = {{0.0f, &halfPicture, 1}, {1.0f, &picture, 0}, {1.0f, &picture, 0}, {0.0f, &halfPicture, 1}};
    int frameNumber = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE("frame " + std::to_string(frameNumber++) + (step.throwing > 0.5f ? ", throws" : ""));
        ASSERT_EQ(fixture.setFloatParameter(id, kThrow, step.throwing), ffgl::kSuccess);
        ffglhost::clearHostFramebuffer(output, 0.0f, 0.0f, 1.0f, 1.0f);
        // kSuccess is expected even for the frames that throw, since the exception must cost only
        // that frame's picture, never the call's answer.
        EXPECT_EQ(frame(PluginFile::ThrowingFixture, id, &source, output), ffgl::kSuccess);
        EXPECT_TRUE(picturesMatch(ffglhost::readPixelsRGBA8(output), *step.expected, kFrameWidth, step.tolerance));
    }
}

} // namespace
} // namespace plugintest
