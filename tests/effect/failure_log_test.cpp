// What the host's log hears: one line, prefixed with the plug-in's name, for each failure a user sees (a
// program that does not build, a canvas that cannot be made), not one per frame; and nothing at all while
// everything works.

#include "gl_entry_swap.h"
#include "paint_fixture.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace painttest {
namespace {

using namespace morvanith;

std::vector<std::string> logged;
void FFGL_CALL hostLog(char* message) { logged.emplace_back(message ? message : "(null)"); }

GLenum GLAD_API_PTR incompleteFramebuffer(GLenum) { return GL_FRAMEBUFFER_UNSUPPORTED; }

// The flow pass's source is swapped for one the driver rejects, so the driver's own message is what
// reaches the log.
PFNGLCOMPILESHADERPROC realCompileShader = nullptr;
void GLAD_API_PTR compileWithBrokenFlow(GLuint shader) {
    std::vector<GLchar> source(1 << 16);
    glGetShaderSource(shader, GLsizei(source.size()), nullptr, source.data());
    if (std::string(source.data()).find("uFlow") != std::string::npos) {
        const GLchar* broken = "#version 330 core\nout vec4 oCol;\nvoid main() { oCol = vec4(undeclaredPaint); }\n";
        glShaderSource(shader, 1, &broken, nullptr);
    }
    realCompileShader(shader);
}

class HostLog : public PaintEffectTest {
protected:
    void SetUp() override {
        PaintEffectTest::SetUp();
        if (HasFatalFailure()) return;
        logged.clear();
        ASSERT_TRUE(host->plugin().setLogCallback(&hostLog));
    }
    void TearDown() override {
        if (host) host->plugin().setLogCallback(nullptr);
        PaintEffectTest::TearDown();
    }

    std::vector<std::string> takeLog() { return std::exchange(logged, {}); }
};

TEST_F(HostLog, NormalFramesLogNothing) {
    const auto& in = input(32, 18, paintedScene(32, 18));
    const auto& out = target(32, 18);
    PaintInstance paint = instance(32, 18);
    for (int frame = 0; frame < 100; ++frame) ASSERT_EQ(paint.frameAfter(1.0 / 60.0, in, out), ffgl::kSuccess);
    EXPECT_EQ(takeLog(), std::vector<std::string>{});
}

TEST_F(HostLog, ACanvasThatCannotBeMadeIsLoggedOnceUntilItRecovers) {
    PaintInstance paint = instance(32, 18);
    // A new size each round, so that the canvases are made anew: a canvas that exists is kept.
    const int sizes[2][2] = {{32, 18}, {24, 20}};
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("failure " + std::to_string(round + 1));
        const auto& in = input(sizes[round][0], sizes[round][1], paintedScene(sizes[round][0], sizes[round][1]));
        const auto& out = target(sizes[round][0], sizes[round][1]);
        {
            SwappedGLEntry<PFNGLCHECKFRAMEBUFFERSTATUSPROC> broken(glad_glCheckFramebufferStatus, &incompleteFramebuffer);
            for (int frame = 0; frame < 100; ++frame)
                ASSERT_EQ(paint.frameAfter(1.0 / 60.0, in, out), ffgl::kSuccess);
        }
        const std::vector<std::string> lines = takeLog();
        ASSERT_EQ(lines.size(), 1u) << "100 failing frames, one line";
        EXPECT_EQ(lines[0].rfind("Quenta Morvanith: cannot create its ", 0), 0u) << lines[0];
        EXPECT_NE(lines[0].find("canvas"), std::string::npos) << lines[0];
        const std::string size = std::to_string(sizes[round][0]) + "x" + std::to_string(sizes[round][1]) + " RGBA";
        EXPECT_NE(lines[0].find(size), std::string::npos) << "names the canvas size and format: " << lines[0];
        for (int frame = 0; frame < 20; ++frame) ASSERT_EQ(paint.frameAfter(1.0 / 60.0, in, out), ffgl::kSuccess);
        EXPECT_EQ(takeLog(), std::vector<std::string>{}) << "recovered frames log nothing";
    }
}

TEST_F(HostLog, AProgramThatDoesNotBuildIsLoggedOncePerInstanceWithTheDriversMessage) {
    const std::vector<uint8_t> scene = paintedScene(32, 18);
    const auto& in = input(32, 18, scene);
    const auto& out = target(32, 18, ffglhost::ColourFormat::RGBA8);
    // The first instantiation of the process loads the GL table, which would overwrite the swap.
    std::optional<PaintInstance> first = instance(32, 18);
    SwappedGLEntry<PFNGLCOMPILESHADERPROC> broken(glad_glCompileShader, &compileWithBrokenFlow);
    realCompileShader = broken.real();
    for (int instanceNumber = 1; instanceNumber <= 2; ++instanceNumber) {
        SCOPED_TRACE("instance " + std::to_string(instanceNumber));
        PaintInstance paint = instanceNumber == 1 ? std::move(*first) : instance(32, 18);
        for (int frame = 0; frame < 100; ++frame) {
            ASSERT_EQ(paint.frameAfter(1.0 / 60.0, in, out), ffgl::kSuccess);
        }
        EXPECT_EQ(ffglhost::readPixelsRGBA8(out), scene) << "the layer shows its input unchanged";
        const std::vector<std::string> lines = takeLog();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].rfind("Quenta Morvanith: the flow program does not build: [fs] ", 0), 0u) << lines[0];
        EXPECT_NE(lines[0].find("undeclaredPaint"), std::string::npos) << "the driver's message: " << lines[0];
        EXPECT_EQ(lines[0].find('\n'), std::string::npos) << "one line: " << lines[0];
    }
    host->clearErrors();  // the driver reports the rejected source through debug output too
}

}  // namespace
}  // namespace painttest
