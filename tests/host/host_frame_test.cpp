// processFrame: what a plug-in finds bound, and in its frame record, when a host submits a frame.
#include "fake_plugin.h"
#include "gl_fixture.h"

#include "ffglhost/host_frame.h"
#include "ffglhost/plugin_instance.h"

#include <vector>

namespace {

// Captures what the fake plug-in's process hook sees. The starting value of -1 differs from any
// real binding, including the default framebuffer 0, so a hook that never ran fails the checks
// instead of passing by accident.
struct SeenAtProcess {
    GLint drawFramebuffer = -1;
    GLint viewport[4] = {-1, -1, -1, -1};
    FFUInt32 hostFbo = 0;
    FFUInt32 inputs = 0;
    FFGLTextureStruct firstInput{};
};

class ProcessFrameTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        plugin = ffglhost::PluginLibrary::fromEntryPoints(fake::plugMain);
        ASSERT_NE(plugin, nullptr);
        // The hook runs inside the plug-in's processing of the frame. Its GL queries therefore see
        // the bindings the host set up for the call, not the state after processFrame returns. It
        // captures this, which is why TearDown clears it.
        fake::observations().onProcess = [this](const ProcessOpenGLStruct& frame) {
            glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &seen.drawFramebuffer);
            glGetIntegerv(GL_VIEWPORT, seen.viewport);
            seen.hostFbo = frame.HostFBO;
            seen.inputs = frame.numInputTextures;
            // Copies the first input record by value, and only when one was passed and its pointer
            // is non-null. The checks after processFrame then do not depend on the host's input
            // array still existing.
            if (frame.numInputTextures > 0 && frame.inputTextures[0]) seen.firstInput = *frame.inputTextures[0];
        };
    }
    void TearDown() override {
        // Clears the hook before the fixture goes away. The shared observations would otherwise
        // keep a lambda that points at a destroyed fixture.
        fake::observations().onProcess = nullptr;
        GLTest::TearDown();
    }

    std::unique_ptr<ffglhost::PluginLibrary> plugin;
    SeenAtProcess seen;
};

TEST_F(ProcessFrameTest, PluginFindsTheHostTargetBoundAndNamed) {
    ffglhost::HostFramebuffer target = ffglhost::createHostFramebuffer(48, 27);
    // The description has a used size of 40x20 inside a 64x32 allocation, so the plug-in should
    // see Width 40 but HardwareWidth 64. The 40*20*4 bytes cover exactly the used area.
    ffglhost::InputTexture input =
        ffglhost::createInputTexture({40, 20, 64, 32, {}}, std::vector<uint8_t>(40 * 20 * 4, 200));
    {
        // The instance lives only in this block, so it is given back before the checks. The values
        // checked were captured by the hook during the call.
        auto instance = ffglhost::PluginInstance::instantiate(*plugin, {0, 0, 48, 27});
        ASSERT_TRUE(instance);
        ASSERT_EQ(ffglhost::processFrame(*plugin, instance->id(), &input, target), ffgl::kSuccess);
    }
    // glGetIntegerv reports the binding as a signed GLint, so the framebuffer name is converted
    // before comparing.
    EXPECT_EQ(seen.drawFramebuffer, GLint(target.framebuffer));
    EXPECT_EQ(seen.viewport[2], 48);
    EXPECT_EQ(seen.viewport[3], 27);
    EXPECT_EQ(seen.hostFbo, target.framebuffer);
    ASSERT_EQ(seen.inputs, 1u);
    EXPECT_EQ(seen.firstInput.Handle, input.texture);
    EXPECT_EQ(seen.firstInput.Width, 40u);
    EXPECT_EQ(seen.firstInput.HardwareWidth, 64u);

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    ffglhost::releaseInputTexture(input);
    ffglhost::releaseHostFramebuffer(target);
}

TEST_F(ProcessFrameTest, NoInputMeansAnEmptyInputArray) {
    ffglhost::HostFramebuffer target = ffglhost::createHostFramebuffer(8, 8);
    {
        auto instance = ffglhost::PluginInstance::instantiate(*plugin, {0, 0, 8, 8});
        ASSERT_TRUE(instance);
        // A null input pointer must reach the plug-in as numInputTextures 0. The hook then also
        // skips reading inputTextures.
        ASSERT_EQ(ffglhost::processFrame(*plugin, instance->id(), nullptr, target), ffgl::kSuccess);
    }
    EXPECT_EQ(seen.inputs, 0u);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    ffglhost::releaseHostFramebuffer(target);
}

}  // namespace
