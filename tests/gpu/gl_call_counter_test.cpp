// The counter is what makes "no GL call" assertions mean something, so its own failure modes come first: a
// call it misses, a name it does not know, and a table reloaded behind its back must not read as zero.
#include "gl_fixture.h"

#include <stdexcept>

namespace gputest {
namespace {

using GLCallCounterTest = GLTest;

TEST_F(GLCallCounterTest, CountsEachCallByNameAndInOrder) {
    glcount::Scope counting;
    glcount::recordCallLog(true);
    glClearColor(0, 0, 0, 0);
    glGetError();
    glGetError();
    glcount::recordCallLog(false);

    EXPECT_EQ(glcount::count("glClearColor"), 1u);
    EXPECT_EQ(glcount::count("glGetError"), 2u);
    EXPECT_EQ(glcount::count("glDrawArrays"), 0u);
    EXPECT_EQ(glcount::total(), 3u) << glcount::summary();
    EXPECT_EQ(glcount::callLog(), (std::vector<std::string>{"glClearColor", "glGetError", "glGetError"}));

    glcount::reset();
    EXPECT_EQ(glcount::total(), 0u);
    EXPECT_TRUE(glcount::callLog().empty());
}

TEST_F(GLCallCounterTest, TrampolinesForwardArgumentsAndResults) {
    glcount::Scope counting;
    GLuint texture = 0;
    glGenTextures(1, &texture);
    EXPECT_NE(texture, 0u);
    glBindTexture(GL_TEXTURE_2D, texture);
    EXPECT_EQ(getInteger(GL_TEXTURE_BINDING_2D), GLint(texture));
    EXPECT_EQ(glIsTexture(texture), GL_TRUE);
    glDeleteTextures(1, &texture);
    EXPECT_EQ(glcount::count("glIsTexture"), 1u);
}

TEST_F(GLCallCounterTest, UninstallRestoresTheRealEntryPoints) {
    const PFNGLCLEARPROC real = glad_glClear;
    glcount::install();
    EXPECT_NE(glad_glClear, real);
    glcount::install();  // twice must not wrap the trampoline in itself
    glcount::uninstall();
    EXPECT_EQ(glad_glClear, real);
    EXPECT_FALSE(glcount::isInstalled());

    glcount::reset();
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_EQ(glcount::total(), 0u) << "calls after uninstall() must not be counted";
}

TEST_F(GLCallCounterTest, UnknownNameIsAnError) {
    glcount::Scope counting;
    EXPECT_THROW(glcount::count("glDrawArray"), std::invalid_argument);
}

TEST_F(GLCallCounterTest, ReloadingTheTableAfterInstallIsDetected) {
    glcount::Scope counting;
    ASSERT_NE(gladLoadGL(ffglhost::HeadlessGL::resolve), 0);
    EXPECT_FALSE(glcount::isIntact());
    EXPECT_THROW(glcount::total(), std::logic_error);
    EXPECT_THROW(glcount::count("glClear"), std::logic_error);

    glcount::install();
    EXPECT_TRUE(glcount::isIntact());
    glcount::reset();
    glGetError();
    EXPECT_EQ(glcount::count("glGetError"), 1u);
}

}  // namespace
}  // namespace gputest
