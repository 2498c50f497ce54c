/*
 * Checks gpu::loadGL on a core context. The first call fills the entry points, and later calls
 * return the stored result without calling GL or reloading the table. gpu::getGLProc resolves both
 * GL 1.1 names and newer names.
 */
#include "gl_fixture.h"

namespace gputest {
namespace {

// Run alone (as CTest does), the first test below makes the process's first loadGL call.
using GLLoaderTest = GLContextTest;

TEST_F(GLLoaderTest, FillsTheEntryPointsItChecksOnACore4Context) {
    ASSERT_TRUE(gpu::loadGL());
    EXPECT_NE(glad_glCreateShader, nullptr);
    EXPECT_NE(glad_glGenVertexArrays, nullptr);
    EXPECT_NE(glad_glVertexAttribDivisor, nullptr);
    ASSERT_NE(glad_glGetString, nullptr);
    // Calling through the loaded pointer shows that it reaches a working driver, not only that it
    // is set.
    EXPECT_NE(glGetString(GL_VERSION), nullptr);
}

TEST_F(GLLoaderTest, LaterCallsMakeNoGLCallAndKeepTheOutcome) {
    ASSERT_TRUE(gpu::loadGL());
    glcount::Scope counting;
    EXPECT_TRUE(gpu::loadGL());
    EXPECT_TRUE(gpu::loadGL());
    EXPECT_TRUE(glcount::isIntact()) << "a later loadGL must not reload the table";
    EXPECT_EQ(glcount::total(), 0u) << glcount::summary();
}

TEST_F(GLLoaderTest, ResolverFindsCoreAndGL11Names) {
    for (const char* name : {"glGetString", "glViewport", "glClear", "glBindTexture", "glCreateShader",
                             "glGenVertexArrays"})
        EXPECT_NE(gpu::getGLProc(name), nullptr) << name;
}

}  // namespace
}  // namespace gputest
