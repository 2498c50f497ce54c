/*
 * Checks the uniform location cache of gpu::ShaderProgram. The first uniform(name) for a name asks
 * GL once and stores the answer, -1 included, in program.uniforms in order of first lookup, and
 * later lookups are answered from there. release empties the cache along with the program. The
 * fixture builds one program using uSrc and uSrcP, whose names share a prefix, and takes their
 * locations straight from GL as the reference the cache must match. glcount tallies the GL calls
 * made inside each scope.
 */
#include "gl_fixture.h"

#include "gpu/shader_program.h"

#include <string>
#include <utility>
#include <vector>

namespace gputest {
namespace {

// Two names where one is a prefix of the other, the pair a length-blind comparison would confuse.
constexpr const char* kPrefixBody = R"glsl(
uniform sampler2D uSrc;
uniform vec4 uSrcP;
in vec2 vUV;
out vec4 oCol;
void main() { oCol = texture(uSrc, vUV * uSrcP.xy) + uSrcP; }
)glsl";

class UniformCacheTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        // If the base fixture failed fatally there is no context to build into.
        if (HasFatalFailure()) return;
        std::string diagnostics;
        ASSERT_TRUE(gpu::buildProgram(program, kPrefixBody, &diagnostics)) << diagnostics;
        srcLocation = glGetUniformLocation(program.id, "uSrc");
        srcPLocation = glGetUniformLocation(program.id, "uSrcP");
        ASSERT_NE(srcLocation, -1);
        ASSERT_NE(srcPLocation, -1);
        // The two locations must differ, or a cache that mixed up the names would still pass.
        ASSERT_NE(srcLocation, srcPLocation);
    }
    void TearDown() override {
        program.release();
        GLTest::TearDown();
    }

    gpu::ShaderProgram program;
    GLint srcLocation = -1;
    // -1 is GL's answer for a name the program does not have.
    GLint srcPLocation = -1;
};

TEST_F(UniformCacheTest, UnknownNameIsCachedAsMinusOneAfterOneQuery) {
    glcount::Scope counting;
    EXPECT_EQ(program.uniform("uNotInThisProgram"), -1);
    EXPECT_EQ(glcount::count("glGetUniformLocation"), 1u);
    EXPECT_EQ(program.uniform("uNotInThisProgram"), -1);
    EXPECT_EQ(glcount::count("glGetUniformLocation"), 1u) << "the second lookup must come from the cache";
    using Entries = std::vector<std::pair<std::string, GLint>>;
    // The miss itself is stored as the single entry, with location -1.
    EXPECT_EQ(program.uniforms, (Entries{{"uNotInThisProgram", -1}}));
}

TEST_F(UniformCacheTest, NamesSharingAPrefixKeepTheirOwnLocationsInEitherOrder) {
    for (const bool shortFirst : {true, false}) {
        SCOPED_TRACE(shortFirst ? "uSrc looked up first" : "uSrcP looked up first");
        // The cache is emptied so that each order begins with no entries.
        program.uniforms.clear();
        for (int round = 0; round < 2; ++round) {
            if (shortFirst) {
                EXPECT_EQ(program.uniform("uSrc"), srcLocation) << "round " << round;
                EXPECT_EQ(program.uniform("uSrcP"), srcPLocation) << "round " << round;
            } else {
                EXPECT_EQ(program.uniform("uSrcP"), srcPLocation) << "round " << round;
                EXPECT_EQ(program.uniform("uSrc"), srcLocation) << "round " << round;
            }
        }
        // Two names looked up twice each give two entries, not four.
        EXPECT_EQ(program.uniforms.size(), 2u) << "one entry per distinct name";
    }
}

TEST_F(UniformCacheTest, EntriesKeepTheOrderOfFirstLookup) {
    // Six lookups of three distinct names should leave three entries, ordered by first sight.
    for (const char* name : {"uSrcP", "uMissing", "uSrc", "uSrcP", "uMissing", "uSrc"}) program.uniform(name);
    using Entries = std::vector<std::pair<std::string, GLint>>;
    EXPECT_EQ(program.uniforms, (Entries{{"uSrcP", srcPLocation}, {"uMissing", -1}, {"uSrc", srcLocation}}));
}

TEST_F(UniformCacheTest, RepeatedLookupsMakeNoGLCall) {
    const char* const names[] = {"uSrc", "uSrcP", "uMissing"};
    for (const char* name : names) program.uniform(name);
    // Every name is cached before counting starts, so 30 lookups must make no GL calls.
    glcount::Scope counting;
    for (int frame = 0; frame < 10; ++frame)
        for (const char* name : names) program.uniform(name);
    EXPECT_EQ(glcount::total(), 0u) << glcount::summary();
}

TEST_F(UniformCacheTest, AfterReleaseTheNextLookupAsksGLAgain) {
    EXPECT_EQ(program.uniform("uSrcP"), srcPLocation);
    const GLuint old = program.id;
    {
        glcount::Scope counting;
        program.release();
        EXPECT_EQ(glcount::count("glDeleteProgram"), 1u);
    }
    EXPECT_EQ(program.id, 0u);
    // release drops the cached entries along with the program.
    EXPECT_TRUE(program.uniforms.empty());
    EXPECT_EQ(glIsProgram(old), GL_FALSE);

    // Rebuilding into the same object may reuse the old id, so only the count of one query shows
    // the location was asked for afresh.
    ASSERT_TRUE(gpu::buildProgram(program, kPrefixBody));
    const GLint expected = glGetUniformLocation(program.id, "uSrcP");
    glcount::Scope counting;
    EXPECT_EQ(program.uniform("uSrcP"), expected);
    EXPECT_EQ(glcount::count("glGetUniformLocation"), 1u);
}

}  // namespace
}  // namespace gputest
