// The GL state a host finds after every frame, whatever the frame did: rendered, failed on an empty
// viewport, threw, fell back, or left state dirty. One audit of every item after each of two frames.
#include "frame_submission.h"
#include "gl_state_audit.h"
#include "pictures.h"
#include "plugin_gl_test.h"

#include <string>

namespace plugintest {
namespace {

enum class Scenario {
    Renders,        // an ordinary frame
    EmptyViewport,  // the host's viewport has no width
    Throws,         // the throwing fixture with "Throw" on
    NoInput,        // a source's frame
};

struct AuditCase {
    const char* name;
    PluginFile file;
    Scenario scenario;
    bool carelessHost;  // the host leaves blending, masks and the like on before the frame
    FFUInt32 result;
    bool pixelStore = false;  // the host keeps small pixel buffers bound and unusual pack and unpack settings
};

const AuditCase kAuditCases[] = {
    {"Morvanith renders", PluginFile::Morvanith, Scenario::Renders, false, ffgl::kSuccess},
    {"Morvanith renders after a careless host", PluginFile::Morvanith, Scenario::Renders, true, ffgl::kSuccess},
    {"Morvanith with an empty viewport", PluginFile::Morvanith, Scenario::EmptyViewport, true, ffgl::kFail},
    {"render throws", PluginFile::ThrowingFixture, Scenario::Throws, false, ffgl::kSuccess},
    {"render throws after a careless host", PluginFile::ThrowingFixture, Scenario::Throws, true, ffgl::kSuccess},
    {"render leaves state dirty", PluginFile::DirtyStateFixture, Scenario::Renders, false, ffgl::kSuccess},
    {"failed build passes through", PluginFile::FailedBuildFixture, Scenario::Renders, true, ffgl::kSuccess},
    {"source clears without input", PluginFile::SourceFixture, Scenario::NoInput, true, ffgl::kSuccess},
    {"Morvanith renders with the host's pixel buffers bound", PluginFile::Morvanith, Scenario::Renders, false,
     ffgl::kSuccess, true},
};

TEST_F(PluginGLTest, EveryFrameHandsTheHostItsFixedState)
{
    const auto& source = input(kFrameWidth, kFrameHeight, testPicture(kFrameWidth, kFrameHeight));
    const auto& hostTexture = input(1, 1, {9, 9, 9, 9});
    const auto& output = target();
    // Not at the origin, so a viewport reset to the framebuffer's size shows.
    const Viewport drawn = {3, 2, kFrameWidth - 5, kFrameHeight - 4};
    const Viewport empty = {3, 2, 0, kFrameHeight - 4};
    // The first frame of each instance creates canvases and probes the renderer: uploads and a read-back.
    GLuint buffers[2] = {};
    glGenBuffers(2, buffers);
    for (GLenum target : {GLenum(GL_PIXEL_UNPACK_BUFFER), GLenum(GL_PIXEL_PACK_BUFFER)}) {
        glBindBuffer(target, buffers[target == GL_PIXEL_PACK_BUFFER]);
        glBufferData(target, 16, nullptr, GL_STREAM_DRAW);
        glBindBuffer(target, 0);
    }
    HostPixelStore carelessStore;
    carelessStore.unpackBuffer = buffers[0];
    carelessStore.packBuffer = buffers[1];
    carelessStore.settings = {{GL_PACK_ROW_LENGTH, 7}, {GL_PACK_SKIP_PIXELS, 3}, {GL_PACK_SKIP_ROWS, 2},
                              {GL_PACK_ALIGNMENT, 8}, {GL_PACK_SWAP_BYTES, 1}, {GL_UNPACK_ROW_LENGTH, 1920},
                              {GL_UNPACK_SKIP_ROWS, 100}, {GL_UNPACK_SKIP_PIXELS, 1}, {GL_UNPACK_IMAGE_HEIGHT, 33},
                              {GL_UNPACK_SKIP_IMAGES, 2}, {GL_UNPACK_SWAP_BYTES, 1}, {GL_UNPACK_LSB_FIRST, 1}};

    for (const AuditCase& c : kAuditCases) {
        FFInstanceID id = instantiate(c.file);
        ASSERT_NE(id, nullptr) << c.name;
        if (c.scenario == Scenario::Throws) {
            ASSERT_EQ(plugin(c.file).setFloatParameter(id, 0, 1.0f), ffgl::kSuccess) << c.name;
        }
        HostFrame frame;
        frame.input = c.scenario == Scenario::NoInput ? nullptr : &source;
        frame.output = &output;
        frame.viewport = c.scenario == Scenario::EmptyViewport ? empty : drawn;
        frame.textureOnUnit9 = hostTexture.texture;
        frame.careless = c.carelessHost;
        frame.pixelStore = c.pixelStore ? carelessStore : HostPixelStore{};
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(std::string(c.name) + ", frame " + std::to_string(i));
            EXPECT_EQ(submitFrame(plugin(c.file), id, frame), c.result);
            const std::vector<std::string> wrong = stateDifferences(
                captureGLState(),
                stateHostMustFind(output.framebuffer, frame.viewport, hostTexture.texture, frame.pixelStore));
            EXPECT_TRUE(wrong.empty()) << "GL state after the frame:\n" << joinLines(wrong);
        }
        applyHostPixelStore(HostPixelStore{});
        EXPECT_EQ(deinstantiate(id), ffgl::kSuccess) << c.name;
    }
    glDeleteBuffers(2, buffers);
}

} // namespace
} // namespace plugintest
