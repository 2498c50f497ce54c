// The headless context: what version and profile it reports, and that this process's glad was loaded from it.
#include "gl_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

using ffglhost::ContextRequest;
using ffglhost::HeadlessGL;

TEST(HeadlessGL, DefaultRequestGivesAtLeastCore41) {
    for (bool debug : {false, true}) {
        SCOPED_TRACE(debug ? "debug context" : "plain context");
        std::string error;
        ContextRequest request;
        request.debug = debug;
        auto gl = HeadlessGL::create(request, error);
        ASSERT_NE(gl, nullptr) << error;
        EXPECT_TRUE(gl->isCoreProfile());
        EXPECT_GE(gl->majorVersion() * 10 + gl->minorVersion(), 41) << gl->versionString();
        EXPECT_TRUE(GLAD_GL_VERSION_4_1) << "glad was loaded from the new context";
        EXPECT_FALSE(gl->rendererString().empty());
        const std::string version = std::to_string(gl->majorVersion()) + "." + std::to_string(gl->minorVersion());
        EXPECT_EQ(gl->versionString().rfind(version, 0), 0u) << gl->versionString();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

#ifndef _WIN32
std::optional<std::string> versionOverride() {
    const char* value = std::getenv("MESA_GL_VERSION_OVERRIDE");
    return value ? std::optional<std::string>(value) : std::nullopt;
}

bool gladHas(int major, int minor) {
    switch (major * 10 + minor) {
        case 32: return GLAD_GL_VERSION_3_2;
        case 33: return GLAD_GL_VERSION_3_3;
        case 40: return GLAD_GL_VERSION_4_0;
        case 41: return GLAD_GL_VERSION_4_1;
    }
    return false;
}

// Runs in a process of its own: Mesa reads its version override once per process, and the driver stays loaded.
// Returns the exit code; says what went wrong on stderr.
int checkCappedContext(int major, int minor) {
    const std::optional<std::string> overrideBefore = versionOverride();
    std::string error;
    auto gl = HeadlessGL::create({major, minor, true, false}, error);
    if (!gl) return std::fprintf(stderr, "no context: %s\n", error.c_str()), 1;
    if (versionOverride() != overrideBefore) return std::fprintf(stderr, "environment not given back\n"), 1;
    if (!gl->isCoreProfile()) return std::fprintf(stderr, "not a core profile\n"), 1;
    if (gl->majorVersion() != major || gl->minorVersion() != minor)
        return std::fprintf(stderr, "reports %s\n", gl->versionString().c_str()), 1;
    if (!gladHas(major, minor)) return std::fprintf(stderr, "glad lacks the requested version\n"), 1;
    if (minor < 9 && gladHas(major, minor + 1))
        return std::fprintf(stderr, "glad was loaded beyond the cap\n"), 1;
    return glGetError() == GL_NO_ERROR ? 0 : (std::fprintf(stderr, "GL error\n"), 1);
}

TEST(HeadlessGL, CappedRequestsReportExactlyTheirVersion) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::pair<int, int> versions[] = {{3, 2}, {3, 3}, {4, 0}, {4, 1}};
    for (const auto& [major, minor] : versions) {
        SCOPED_TRACE(std::to_string(major) + "." + std::to_string(minor));
        EXPECT_EXIT(std::exit(checkCappedContext(major, minor)), ::testing::ExitedWithCode(0), "");
    }
}
#else
// Under WGL only the driver can cap, so a cap it does not report is refused with the way to get it, and the
// failed attempt leaves nothing behind that stops the next context.
TEST(HeadlessGL, CapIsRefusedUnlessTheDriverReportsIt) {
    std::string error;
    auto uncapped = HeadlessGL::create({3, 2, false, false}, error);
    ASSERT_NE(uncapped, nullptr) << error;
    const bool driverGivesExactly = uncapped->majorVersion() == 3 && uncapped->minorVersion() == 2;
    uncapped.reset();

    auto capped = HeadlessGL::create({3, 2, true, false}, error);
    if (driverGivesExactly) {
        ASSERT_NE(capped, nullptr) << error;
        EXPECT_EQ(capped->versionString().rfind("3.2", 0), 0u) << capped->versionString();
    } else {
        EXPECT_EQ(capped, nullptr);
        EXPECT_NE(error.find("MESA_GL_VERSION_OVERRIDE=3.2"), std::string::npos) << error;
    }
    capped.reset();
    auto next = HeadlessGL::create({}, error);
    ASSERT_NE(next, nullptr) << error;
    EXPECT_TRUE(next->isCoreProfile());
}
#endif

// glvnd hands out a stub for any gl* name, so only calling what the resolver returns proves it works.
TEST_F(GLTest, ResolverReturnsCallableEntryPoints) {
    auto getString = reinterpret_cast<PFNGLGETSTRINGPROC>(HeadlessGL::resolve("glGetString"));
    ASSERT_NE(getString, nullptr);
    const GLubyte* version = getString(GL_VERSION);
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(reinterpret_cast<const char*>(version), gl->versionString());

    auto getIntegerv = reinterpret_cast<PFNGLGETINTEGERVPROC>(HeadlessGL::resolve("glGetIntegerv"));
    ASSERT_NE(getIntegerv, nullptr);
    GLint major = 0;
    getIntegerv(GL_MAJOR_VERSION, &major);
    EXPECT_EQ(major, gl->majorVersion());
}

#ifndef _WIN32
// WGL needs a window, and the window brings a default framebuffer.
TEST_F(GLTest, ThereIsNoDefaultFramebuffer) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_UNDEFINED));
}
#endif

}  // namespace
