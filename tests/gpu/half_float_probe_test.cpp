/*
 * Tests gpu::probeHalfFloatStores, which uses the fixture's blit program and vertex array to find
 * how the current context stores half floats. SetUp builds the program and the full-screen vertex
 * array, and TearDown releases them before the context goes. The main test runs the probe under
 * two host states with GL calls counted. It checks that every texture and framebuffer the probe
 * creates is deleted, and that pixel-store, buffer, clear-colour and framebuffer state match what
 * was there before.
 */
#include "gl_fixture.h"

#include "gpu/half_float_probe.h"
#include "gpu/output.h"

#include <array>
#include <cstring>
#include <string>

namespace gputest {
namespace {

class HalfFloatProbeTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        // Without a context there is nothing to build the program on.
        if (HasFatalFailure()) return;
        std::string diagnostics;
        ASSERT_TRUE(gpu::buildProgram(blitProgram, gpu::kBlitFragment, &diagnostics)) << diagnostics;
        gpu::createFullscreenVao(vertexArray);
        ASSERT_NE(vertexArray, 0u);
    }
    void TearDown() override {
        blitProgram.release();
        gpu::releaseFullscreenVao(vertexArray);
        GLTest::TearDown();
    }

    gpu::ShaderProgram blitProgram;
    GLuint vertexArray = 0;
};

// Pixel-store and buffer state a host may have left, which the probe's upload and read-back must neither
// trip over nor change.
struct HostState {
    const char* name;
    bool buffers;      // a pixel-pack and a pixel-unpack buffer bound
    GLint rowLength;   // GL_PACK_ROW_LENGTH
    GLint skipPixels;  // GL_PACK_SKIP_PIXELS
    GLint skipRows;    // GL_PACK_SKIP_ROWS
    GLint swapBytes;   // GL_PACK_SWAP_BYTES
};

// Seven values compared as one array before and after the probe: both pixel-buffer bindings, the
// four pack settings HostState names, and the pack alignment.
std::array<GLint, 7> pixelState() {
    return {getInteger(GL_PIXEL_PACK_BUFFER_BINDING), getInteger(GL_PIXEL_UNPACK_BUFFER_BINDING),
            getInteger(GL_PACK_ROW_LENGTH),           getInteger(GL_PACK_SKIP_PIXELS),
            getInteger(GL_PACK_SKIP_ROWS),            getInteger(GL_PACK_SWAP_BYTES),
            getInteger(GL_PACK_ALIGNMENT)};
}

TEST_F(HalfFloatProbeTest, TellsHowThisContextStoresHalfFloatsAndLeavesNothingBehind) {
    const std::string renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const HostState states[] = {
        {"GL's defaults", false, 0, 0, 0, 0},
        {"a careless host", true, 7, 3, 2, 1},
    };
    // Created once; they are bound only in the careless-host case and unbound for GL's defaults.
    GLuint buffers[2] = {};
    glGenBuffers(2, buffers);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, buffers[0]);
    glBufferData(GL_PIXEL_PACK_BUFFER, 16, nullptr, GL_STREAM_READ);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, buffers[1]);
    glBufferData(GL_PIXEL_UNPACK_BUFFER, 16, nullptr, GL_STREAM_DRAW);
    for (const HostState& s : states) {
        SCOPED_TRACE(s.name);
        glBindBuffer(GL_PIXEL_PACK_BUFFER, s.buffers ? buffers[0] : 0);
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, s.buffers ? buffers[1] : 0);
        glPixelStorei(GL_PACK_ROW_LENGTH, s.rowLength);
        glPixelStorei(GL_PACK_SKIP_PIXELS, s.skipPixels);
        glPixelStorei(GL_PACK_SKIP_ROWS, s.skipRows);
        glPixelStorei(GL_PACK_SWAP_BYTES, s.swapBytes);
        // Set to 8 in both states, unlike GL's default of 4, so the comparison after the probe
        // catches a probe that resets the alignment to the default instead of restoring it.
        glPixelStorei(GL_PACK_ALIGNMENT, 8);
        // A non-default clear colour, compared after the probe to confirm it is handed back.
        glClearColor(0.2f, 0.3f, 0.4f, 0.5f);
        const std::array<GLint, 7> before = pixelState();

        // Counting starts after the host state is set, so only the probe's own calls are counted.
        glcount::Scope counting;
        const gpu::HalfFloatStores stores = gpu::probeHalfFloatStores(blitProgram, vertexArray);
        // Measured: llvmpipe truncates towards zero. Any other renderer must at least give an answer.
        if (renderer.find("llvmpipe") != std::string::npos)
            EXPECT_EQ(stores, gpu::HalfFloatStores::TruncateTowardZero) << renderer;
        else
            EXPECT_NE(stores, gpu::HalfFloatStores::Unknown) << renderer;

        // Equal create and delete counts show that nothing the probe made is left allocated.
        EXPECT_EQ(glcount::count("glGenTextures"), glcount::count("glDeleteTextures")) << glcount::summary();
        EXPECT_EQ(glcount::count("glGenFramebuffers"), glcount::count("glDeleteFramebuffers")) << glcount::summary();
        EXPECT_EQ(glcount::count("glGenTextures"), 2u) << "one target and one source texture";
        EXPECT_EQ(glcount::count("glCreateProgram"), 0u) << "the probe draws with the blit program";
        EXPECT_EQ(pixelState(), before) << "the host's pixel-store state and buffers are handed back";
        GLfloat clear[4] = {};
        glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
        EXPECT_EQ(std::vector<GLfloat>(clear, clear + 4), (std::vector<GLfloat>{0.2f, 0.3f, 0.4f, 0.5f}));
        EXPECT_EQ(getInteger(GL_FRAMEBUFFER_BINDING), 0) << "the deleted probe target is not left bound";
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
    // Unbinds the buffers and returns the pack state to GL's defaults before the buffers are
    // deleted.
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_PACK_SKIP_ROWS, 0);
    glPixelStorei(GL_PACK_SWAP_BYTES, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glDeleteBuffers(2, buffers);
}

TEST_F(HalfFloatProbeTest, WithoutABlitProgramOrVertexArrayItKnowsNothingAndCallsNoGL) {
    gpu::ShaderProgram none;
    glcount::Scope counting;
    // A missing program alone, or a zero vertex array alone, is enough to give Unknown without any
    // GL call.
    EXPECT_EQ(gpu::probeHalfFloatStores(none, vertexArray), gpu::HalfFloatStores::Unknown);
    EXPECT_EQ(gpu::probeHalfFloatStores(blitProgram, 0), gpu::HalfFloatStores::Unknown);
    EXPECT_EQ(glcount::total(), 0u) << glcount::summary();
}

}  // namespace
}  // namespace gputest
