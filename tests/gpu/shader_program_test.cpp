/*
 * Tests shader program building against a live GL context: gpu::buildProgram, ShaderProgram::link
 * and gpu::compileShader, the uniform cache and release. A valid body must build with empty
 * diagnostics, and each failing case must give exactly one message with a stage prefix of "[vs] ",
 * "[fs] " or "[link] " followed by the driver's log. glcount checks that a failed stage stops
 * later ones and that every shader and program created is deleted. Further tests cover diagnostics
 * appended after earlier text, a null diagnostics pointer, long logs cut at 4095 characters, and
 * rebuilds that first delete the old program and empty its uniform cache.
 */
#include "gl_fixture.h"

#include "gpu/shader_program.h"

#include <cctype>
#include <ostream>
#include <string>

namespace gputest {
namespace {

// Reads vUV with no effect on the colour, so the output is exactly uColour.
constexpr const char* kSolidBody = R"glsl(
uniform vec4 uColour;
in vec2 vUV;
out vec4 oCol;
void main() { oCol = uColour + vec4(vUV, 0.0, 0.0) * 0.0; }
)glsl";

constexpr const char* kBrokenBody = R"glsl(
in vec2 vUV;
out vec4 oCol;
void main() { oCol = vec4(vUV, notDeclaredAnywhere, 1.0); }
)glsl";

// A complete vertex source with its own version line, handed to link directly rather than through
// the fragment assembly.
constexpr const char* kBrokenVertex = "#version 410 core\nvoid main() { gl_Position = undefinedThing; }\n";

size_t occurrences(const std::string& text, const std::string& part) {
    size_t found = 0;
    // The search resumes one character past each match, so overlapping matches count: "aa" occurs
    // twice in "aaa".
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++found;
    return found;
}

size_t prefixedMessages(const std::string& diagnostics) {
    return occurrences(diagnostics, "[vs] ") + occurrences(diagnostics, "[fs] ") + occurrences(diagnostics, "[link] ");
}

using ShaderProgramTest = GLTest;

TEST_F(ShaderProgramTest, BuildsAValidBodyWithoutDiagnostics) {
    gpu::ShaderProgram program;
    std::string diagnostics;
    ASSERT_TRUE(gpu::buildProgram(program, kSolidBody, &diagnostics)) << diagnostics;
    EXPECT_NE(program.id, 0u);
    EXPECT_EQ(glIsProgram(program.id), GL_TRUE);
    EXPECT_TRUE(diagnostics.empty()) << diagnostics;
    EXPECT_TRUE(program.uniforms.empty());
    program.release();
}

struct BuildFailureCase {
    const char* name;
    const char* vertexSource;  // nullptr: buildProgram with the full-screen vertex shader
    const char* fragmentBody;
    const char* prefix;
    // Expected glCreateShader and glCreateProgram counts, matched by the same number of deletions.
    uint64_t shadersCreated;
    uint64_t programsCreated;
};

// Test names and failure messages show the case by its name.
void PrintTo(const BuildFailureCase& c, std::ostream* out) { *out << c.name; }

// A vertex error stops before the fragment shader is created (1 shader, no program); a fragment
// error comes after both compiles are attempted (2, 0); link errors need both shaders and a
// program (2, 1).
const BuildFailureCase kBuildFailures[] = {
    {"vertex compile error", kBrokenVertex, kSolidBody, "[vs] ", 1, 0},
    {"fragment compile error", nullptr, kBrokenBody, "[fs] ", 2, 0},
    {"fragment input of another type than the vertex output", nullptr,
     "in vec3 vUV;\nout vec4 oCol;\nvoid main() { oCol = vec4(vUV, 1.0); }\n", "[link] ", 2, 1},
    {"function declared but never defined", nullptr,
     "in vec2 vUV;\nout vec4 oCol;\nfloat nowhere(float x);\nvoid main() { oCol = vec4(vUV, nowhere(vUV.x), 1.0); }\n",
     "[link] ", 2, 1},
    {"fragment stage without main", nullptr, "in vec2 vUV;\nout vec4 oCol;\nvoid notMain() { oCol = vec4(vUV, 0.0, 1.0); }\n",
     "[link] ", 2, 1},
};

class BuildFailureTest : public GLTest, public ::testing::WithParamInterface<BuildFailureCase> {};

TEST_P(BuildFailureTest, ReportsOnePrefixedMessageAndLeavesNothingBehind) {
    const BuildFailureCase& c = GetParam();
    gpu::ShaderProgram program;
    std::string diagnostics;
    glcount::Scope counting;
    // With a vertex source the case goes through link with the standard fragment assembly;
    // otherwise through buildProgram with the full-screen vertex shader.
    const bool built = c.vertexSource
                           ? program.link(c.vertexSource, gpu::assembleFragmentSource(c.fragmentBody).c_str(), &diagnostics)
                           : gpu::buildProgram(program, c.fragmentBody, &diagnostics);
    glcount::uninstall();

    EXPECT_FALSE(built);
    EXPECT_EQ(program.id, 0u);
    // rfind at position 0 is a starts-with test: the prefix must open the diagnostics.
    EXPECT_EQ(diagnostics.rfind(c.prefix, 0), 0u) << diagnostics;
    EXPECT_GT(diagnostics.size(), std::string(c.prefix).size()) << "the driver's log must follow the prefix";
    EXPECT_EQ(prefixedMessages(diagnostics), 1u) << diagnostics;
    EXPECT_EQ(glcount::count("glCreateShader"), c.shadersCreated) << "a failed stage stops the build";
    EXPECT_EQ(glcount::count("glDeleteShader"), c.shadersCreated) << "every shader object is deleted";
    EXPECT_EQ(glcount::count("glCreateProgram"), c.programsCreated);
    EXPECT_EQ(glcount::count("glDeleteProgram"), c.programsCreated);
}

TEST_P(BuildFailureTest, AppendsToEarlierDiagnosticsAndToleratesNone) {
    const BuildFailureCase& c = GetParam();
    gpu::ShaderProgram program;
    std::string diagnostics = "earlier text|";
    const std::string fragment = gpu::assembleFragmentSource(c.fragmentBody);
    const char* vertex = c.vertexSource ? c.vertexSource : gpu::kFullscreenVertexShader;
    EXPECT_FALSE(program.link(vertex, fragment.c_str(), &diagnostics));
    // Failure text is appended after what the caller already had, not written over it.
    EXPECT_EQ(diagnostics.rfind(std::string("earlier text|") + c.prefix, 0), 0u) << diagnostics;
    EXPECT_FALSE(program.link(vertex, fragment.c_str(), nullptr));
    EXPECT_EQ(program.id, 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, BuildFailureTest, ::testing::ValuesIn(kBuildFailures),
                         [](const ::testing::TestParamInfo<BuildFailureCase>& info) {
                             std::string name;
                             // Keeps only letters and digits, so "vertex compile error" becomes
                             // the test name vertexcompileerror.
                             for (const char* at = info.param.name; *at; ++at)
                                 if (std::isalnum(static_cast<unsigned char>(*at))) name += *at;
                             return name;
                         });

// Hundreds of independent errors give a driver log far beyond the 4096-byte buffer.
std::string bodyWithManyErrors() {
    // 400 lines, each with its own undeclared name, so each is a separate error in the driver's
    // log.
    std::string body = "in vec2 vUV;\nout vec4 oCol;\nvoid main() {\n    float sum = vUV.x;\n";
    for (int line = 0; line < 400; ++line)
        body += "    sum += undeclaredValueNumber" + std::to_string(line) + ";\n";
    body += "    oCol = vec4(sum);\n}\n";
    return body;
}

// Compiles with raw GL, outside the code under test, to get the driver's whole log to compare the
// cut against.
std::string fullFragmentLog(const std::string& source) {
    const GLuint shader = glCreateShader(GL_FRAGMENT_SHADER);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // At least one byte, so the buffer is valid even when the driver reports no log.
    std::string log(size_t(length > 0 ? length : 1), '\0');
    glGetShaderInfoLog(shader, length, nullptr, log.data());
    glDeleteShader(shader);
    // The reported length counts a terminating NUL, so the string is trimmed at the first one.
    log.resize(log.find('\0') == std::string::npos ? log.size() : log.find('\0'));
    return log;
}

TEST_F(ShaderProgramTest, LongDriverLogIsCutAt4095Characters) {
    const std::string body = bodyWithManyErrors();
    const std::string log = fullFragmentLog(gpu::assembleFragmentSource(body.c_str()));
    ASSERT_GT(log.size(), 4095u) << "the driver's log is too short to show the cut";

    gpu::ShaderProgram program;
    std::string diagnostics;
    EXPECT_FALSE(gpu::buildProgram(program, body.c_str(), &diagnostics));
    // Five prefix characters plus the 4095 kept from the log give 4100.
    EXPECT_EQ(diagnostics.size(), std::string("[fs] ").size() + 4095);
    EXPECT_EQ(diagnostics, "[fs] " + log.substr(0, 4095));
}

TEST_F(ShaderProgramTest, RebuildDeletesTheOldProgramAndClearsTheCacheBeforeCompiling) {
    gpu::ShaderProgram program;
    ASSERT_TRUE(gpu::buildProgram(program, kSolidBody));
    // Fills the uniform cache so the rebuild below has an entry to clear.
    program.uniform("uColour");
    const GLuint old = program.id;

    glcount::Scope counting;
    glcount::recordCallLog(true);
    ASSERT_TRUE(gpu::buildProgram(program, kSolidBody));
    const std::vector<std::string> calls = glcount::callLog();
    glcount::uninstall();

    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front(), "glDeleteProgram");
    EXPECT_EQ(glcount::count("glDeleteProgram"), 1u);
    EXPECT_TRUE(program.uniforms.empty());
    EXPECT_NE(program.id, 0u);
    // The driver may hand out the same name again, so the old one is checked as deleted only when
    // the names differ.
    if (program.id != old) {
        EXPECT_EQ(glIsProgram(old), GL_FALSE);
    }
    program.release();
}

TEST_F(ShaderProgramTest, FailedRebuildLeavesTheRecordEmptyAndTheOldProgramDeleted) {
    gpu::ShaderProgram program;
    ASSERT_TRUE(gpu::buildProgram(program, kSolidBody));
    // A found uniform gives a non-empty cache, which the failed rebuild must empty.
    ASSERT_NE(program.uniform("uColour"), -1);
    const GLuint old = program.id;

    std::string diagnostics;
    EXPECT_FALSE(gpu::buildProgram(program, kBrokenBody, &diagnostics));
    EXPECT_EQ(program.id, 0u);
    EXPECT_TRUE(program.uniforms.empty());
    EXPECT_EQ(glIsProgram(old), GL_FALSE);
    EXPECT_EQ(diagnostics.rfind("[fs] ", 0), 0u) << diagnostics;
}

TEST_F(ShaderProgramTest, ReleaseOfAnEmptyRecordMakesNoGLCall) {
    gpu::ShaderProgram program;
    glcount::Scope counting;
    program.release();
    EXPECT_EQ(glcount::total(), 0u) << glcount::summary();
}

TEST_F(ShaderProgramTest, CompileShaderReturnsANameOrZero) {
    std::string diagnostics;
    const GLuint vertex = gpu::compileShader(GL_VERTEX_SHADER, gpu::kFullscreenVertexShader, &diagnostics);
    EXPECT_NE(vertex, 0u) << diagnostics;
    EXPECT_EQ(glIsShader(vertex), GL_TRUE);
    glDeleteShader(vertex);

    EXPECT_EQ(gpu::compileShader(GL_FRAGMENT_SHADER, "#version 410 core\nthis is not glsl\n", &diagnostics), 0u);
    EXPECT_EQ(diagnostics.rfind("[fs] ", 0), 0u) << diagnostics;
    // A null diagnostics pointer must not stop the failure from returning 0.
    EXPECT_EQ(gpu::compileShader(GL_VERTEX_SHADER, kBrokenVertex, nullptr), 0u);
}

}  // namespace
}  // namespace gputest
