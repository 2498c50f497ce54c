/*
 * Tests gpu::HostStateGuard, which reads the viewport when it is built and, when it goes out of
 * scope, leaves a fixed state with the host framebuffer it was given. SetUp creates a host
 * framebuffer and a second one, nine textures, a vertex array, a buffer and a small program. It
 * then binds the host framebuffer, sets the host viewport and binds the host's texture on a high
 * unit. One test changes every item inside the guard's scope and then checks each against its
 * expected value, including no pending error and an untouched high unit.
 */
#include "gl_fixture.h"

#include "gpu/host_state_guard.h"
#include "gpu/shader_program.h"
#include "ffglhost/host_framebuffer.h"

#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace gputest {
namespace {

// The origin is non-zero and the size matches neither framebuffer. A guard that reset the viewport
// to the origin or to a framebuffer's size would therefore fail.
constexpr GLint kHostViewport[4] = {1, 2, 10, 5};
constexpr GLuint kHostUnit = 9;  // above the units the library uses

class HostStateGuardTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        if (HasFatalFailure()) return;
        host = ffglhost::createHostFramebuffer(16, 8);
        other = ffglhost::createHostFramebuffer(4, 4);
        // std::size gives 9: one texture each for units 0–7, and one for the host.
        glGenTextures(GLsizei(std::size(textures)), textures);
        glGenVertexArrays(1, &vertexArray);
        glGenBuffers(1, &buffer);
        std::string diagnostics;
        // The program only has to build, so that dirtyEverything can make it current.
        ASSERT_TRUE(gpu::buildProgram(program, "in vec2 vUV;\nout vec4 oCol;\nvoid main() { oCol = vec4(vUV, 0, 1); }\n",
                                      &diagnostics))
            << diagnostics;

        // The host's side: its framebuffer and viewport, and a texture of its own on a high unit.
        glBindFramebuffer(GL_FRAMEBUFFER, host.framebuffer);
        glViewport(kHostViewport[0], kHostViewport[1], kHostViewport[2], kHostViewport[3]);
        glActiveTexture(GL_TEXTURE0 + kHostUnit);
        glBindTexture(GL_TEXTURE_2D, hostTexture());
        // Unit 0 is active again, which is the active unit the test expects after the guard.
        glActiveTexture(GL_TEXTURE0);
    }
    void TearDown() override {
        program.release();
        glDeleteTextures(GLsizei(std::size(textures)), textures);
        glDeleteVertexArrays(1, &vertexArray);
        glDeleteBuffers(1, &buffer);
        ffglhost::releaseHostFramebuffer(host);
        ffglhost::releaseHostFramebuffer(other);
        GLTest::TearDown();
    }

    // The last of the nine textures, bound only on kHostUnit.
    GLuint hostTexture() const { return textures[8]; }

    // Everything a frame could leave behind, set away from the state the guard must restore.
    void dirtyEverything() {
        glUseProgram(program.id);
        glBindVertexArray(vertexArray);
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        // Each of units 0–7 gets its own texture, so the test names any unit the guard fails to
        // unbind.
        for (GLuint unit = 0; unit < 8; ++unit) {
            glActiveTexture(GL_TEXTURE0 + unit);
            glBindTexture(GL_TEXTURE_2D, textures[unit]);
        }
        // Unit 5 is left active, so the guard must set GL_TEXTURE0 itself.
        glActiveTexture(GL_TEXTURE5);
        glBindFramebuffer(GL_FRAMEBUFFER, other.framebuffer);
        glViewport(0, 0, 3, 3);
        glEnable(GL_BLEND);
        // These equations and factors differ from GL_FUNC_ADD and ONE/ZERO, which the test expects
        // afterwards.
        glBlendEquationSeparate(GL_FUNC_SUBTRACT, GL_MAX);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_DST_COLOR, GL_ONE);
        glEnable(GL_SCISSOR_TEST);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_CULL_FACE);
        glColorMask(GL_FALSE, GL_TRUE, GL_FALSE, GL_FALSE);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glBindTexture(GL_RGBA, 0);  // leaves GL_INVALID_ENUM pending
    }

    ffglhost::HostFramebuffer host;
    ffglhost::HostFramebuffer other;
    GLuint textures[9] = {};  // units 0–7, then the host's own
    GLuint vertexArray = 0;
    GLuint buffer = 0;
    gpu::ShaderProgram program;
};

std::vector<GLint> integers(GLenum name, int count) {
    // Pre-filled with −1, so a query that writes fewer than `count` values is visible.
    std::vector<GLint> values(size_t(count), -1);
    glGetIntegerv(name, values.data());
    return values;
}

TEST_F(HostStateGuardTest, ReadsTheViewportCurrentAtConstruction) {
    const gpu::HostStateGuard guard(host.framebuffer);
    EXPECT_EQ(std::vector<GLint>(guard.viewport(), guard.viewport() + 4),
              std::vector<GLint>(kHostViewport, kHostViewport + 4));
}

TEST_F(HostStateGuardTest, HandsBackTheFixedStateWhateverTheFrameLeft) {
    {
        // The guard is built before the frame's changes and destroyed at the closing brace, so the
        // checks below see only what it restored.
        const gpu::HostStateGuard guard(host.framebuffer);
        dirtyEverything();
    }

    struct Expectation {
        const char* item;
        // Each query is a lambda, so it runs in the loop below, after the error flag has been
        // read.
        std::function<std::vector<GLint>()> actual;
        std::vector<GLint> expected;
    };
    const Expectation expectations[] = {
        {"program", [] { return integers(GL_CURRENT_PROGRAM, 1); }, {0}},
        {"vertex array", [] { return integers(GL_VERTEX_ARRAY_BINDING, 1); }, {0}},
        {"array buffer", [] { return integers(GL_ARRAY_BUFFER_BINDING, 1); }, {0}},
        {"draw framebuffer", [] { return integers(GL_DRAW_FRAMEBUFFER_BINDING, 1); }, {GLint(host.framebuffer)}},
        {"read framebuffer", [] { return integers(GL_READ_FRAMEBUFFER_BINDING, 1); }, {GLint(host.framebuffer)}},
        {"viewport", [] { return integers(GL_VIEWPORT, 4); },
         std::vector<GLint>(kHostViewport, kHostViewport + 4)},
        {"blend enabled", [] { return std::vector<GLint>{glIsEnabled(GL_BLEND)}; }, {GL_FALSE}},
        {"blend equations", [] {
             return std::vector<GLint>{integers(GL_BLEND_EQUATION_RGB, 1)[0], integers(GL_BLEND_EQUATION_ALPHA, 1)[0]};
         },
         {GL_FUNC_ADD, GL_FUNC_ADD}},
        {"blend factors", [] {
             return std::vector<GLint>{integers(GL_BLEND_SRC_RGB, 1)[0], integers(GL_BLEND_DST_RGB, 1)[0],
                                       integers(GL_BLEND_SRC_ALPHA, 1)[0], integers(GL_BLEND_DST_ALPHA, 1)[0]};
         },
         {GL_ONE, GL_ZERO, GL_ONE, GL_ZERO}},
        {"scissor, depth and cull", [] {
             return std::vector<GLint>{glIsEnabled(GL_SCISSOR_TEST), glIsEnabled(GL_DEPTH_TEST),
                                       glIsEnabled(GL_CULL_FACE)};
         },
         {GL_FALSE, GL_FALSE, GL_FALSE}},
        {"colour mask", [] {
             GLboolean mask[4] = {};
             glGetBooleanv(GL_COLOR_WRITEMASK, mask);
             return std::vector<GLint>(mask, mask + 4);
         },
         {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE}},
        {"unpack alignment", [] { return integers(GL_UNPACK_ALIGNMENT, 1); }, {4}},
        {"active unit", [] { return integers(GL_ACTIVE_TEXTURE, 1); }, {GL_TEXTURE0}},
    };
    // The error flag first: the queries below must not be the ones to clear it.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << "pending GL error";
    for (const Expectation& e : expectations) EXPECT_EQ(e.actual(), e.expected) << e.item;

    // textureBoundOnUnit leaves each unit active in turn, which is why the active-unit check runs
    // in the loop above, before this one.
    for (GLuint unit = 0; unit < 8; ++unit) EXPECT_EQ(textureBoundOnUnit(unit), 0) << "texture unit " << unit;
    EXPECT_EQ(textureBoundOnUnit(kHostUnit), GLint(hostTexture())) << "units above 7 are the host's";
}

}  // namespace
}  // namespace gputest
