// The shader texts as the library embeds and assembles them, checked without a GL context: byte for byte
// against their .glsl files, and by the reference GLSL compiler, which is stricter than Mesa about what
// GLSL 4.10 allows.
#include "gpu/shader_program.h"
#include "shaders/morvanith_shaders.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

// Reads the whole file as raw bytes, so line endings are compared exactly as stored. A path that
// cannot be opened gives an empty string, which the caller rejects.
std::string readFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

struct EmbeddedText {
    const char* file;  // relative to the source tree
    const char* embedded;
};

// Only the texts listed here are compared with their files.
const EmbeddedText kEmbedded[] = {
    {"gpu/shaders/shader_header.glsl", glsl::kShaderHeader},
    {"gpu/shaders/fullscreen.vert.glsl", glsl::kFullscreenVertexShader},
    {"gpu/shaders/blit.frag.glsl", glsl::kBlitFragment},
    {"effect/shaders/flow.frag.glsl", glsl::kFlowFragment},
    {"effect/shaders/look.frag.glsl", glsl::kLookFragment},
};

TEST(ShaderText, EmbeddedTextsAreTheirFilesByteForByte) {
    for (const EmbeddedText& text : kEmbedded) {
        // The file path is the build's source directory joined to the entry's relative path with
        // '/'.
        const std::string onDisk = readFile(std::string(MORVANITH_SOURCE_DIR) + "/" + text.file);
        // ASSERT ends the whole test at the first missing file, not just this entry.
        ASSERT_FALSE(onDisk.empty()) << text.file;
        // A const char* compared with a std::string goes through operator==, so the contents are
        // compared, not the pointers.
        EXPECT_EQ(text.embedded, onDisk) << text.file;
    }
}

TEST(ShaderText, FixedTextsHaveTheirPromisedShape) {
    EXPECT_STREQ(gpu::kVersionLine, "#version 330 core\n");
    // Checked first so that an empty header gets its own message and not the misleading one on the
    // next line.
    ASSERT_NE(gpu::kShaderHeader[0], '\0');
    EXPECT_EQ(gpu::kShaderHeader[0], '\n') << "the header starts on a line of its own after the version line";
    // rfind starting at position 0 can only match at offset 0, so this is a starts-with test: 0
    // means the version line is a prefix, npos means it is not.
    EXPECT_EQ(std::string(gpu::kFullscreenVertexShader).rfind("#version 330 core\n", 0), 0u);
    EXPECT_STREQ(gpu::kBlitFragment, glsl::kBlitFragment);
}

TEST(ShaderText, FragmentSourceIsVersionLineHeaderAndBodyWithNothingBetween) {
    // The empty body shows that assembly adds nothing after the header: "" must give exactly the
    // version line followed by the header.
    for (const char* body : {glsl::kBlitFragment, glsl::kFlowFragment, glsl::kLookFragment, ""}) {
        EXPECT_EQ(gpu::assembleFragmentSource(body),
                  std::string("#version 330 core\n") + glsl::kShaderHeader + body);
    }
}

// The name becomes the file stem and the extension the suffix, as in "blit.frag".
struct ValidatedShader {
    const char* name;
    const char* extension;  // tells the validator the stage
    std::string source;
};

// Runs the validator on one file; returns its exit status and collects everything it printed.
int validate(const std::string& validator, const std::string& path, std::string& output) {
    // 2>&1 sends the validator's stderr into the pipe as well, so its diagnostics end up in
    // output.
    const std::string command = "'" + validator + "' '" + path + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return -1;
    std::array<char, 512> chunk{};
    while (size_t read = fread(chunk.data(), 1, chunk.size(), pipe)) output.append(chunk.data(), read);
    const int status = pclose(pipe);
    // pclose returns a wait status. A validator killed by a signal maps to -1, as a failed popen
    // does, and neither is 0, so callers comparing with 0 count both as failures.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ShaderText, EveryProgramSourcePassesTheReferenceCompiler) {
    const std::string validator = MORVANITH_GLSLANG_VALIDATOR;
    ASSERT_FALSE(validator.empty()) << "glslangValidator was not found when the build was configured "
                                       "(Debian package glslang-tools)";
    // The vertex shader is validated as it stands, and the fragments through
    // assembleFragmentSource, which is the text the library compiles.
    const ValidatedShader shaders[] = {
        {"fullscreen", "vert", gpu::kFullscreenVertexShader},
        {"blit", "frag", gpu::assembleFragmentSource(glsl::kBlitFragment)},
        {"flow", "frag", gpu::assembleFragmentSource(glsl::kFlowFragment)},
        {"look", "frag", gpu::assembleFragmentSource(glsl::kLookFragment)},
    };
    // mkdtemp replaces the trailing XXXXXX in place, so this must be a writable array.
    char directory[] = "/tmp/morvanith-glsl-XXXXXX";
    ASSERT_NE(mkdtemp(directory), nullptr);
    for (const ValidatedShader& shader : shaders) {
        const std::string path = std::string(directory) + "/" + shader.name + "." + shader.extension;
        // The temporary ofstream is flushed and closed at the end of this statement, before the
        // validator opens the file.
        std::ofstream(path, std::ios::binary) << shader.source;
        std::string output;
        // EXPECT rather than ASSERT, so a failing shader still reaches the cleanup below.
        EXPECT_EQ(validate(validator, path, output), 0) << shader.name << ":\n" << output;
        std::remove(path.c_str());
    }
    // rmdir only removes an empty directory, so each file is deleted first inside the loop.
    rmdir(directory);
}

TEST(ShaderText, ReferenceCompilerRejectsABrokenBody) {
    // Guards the check above against a validator call that passes whatever it is given.
    const std::string validator = MORVANITH_GLSLANG_VALIDATOR;
    ASSERT_FALSE(validator.empty());
    char directory[] = "/tmp/morvanith-glsl-XXXXXX";
    ASSERT_NE(mkdtemp(directory), nullptr);
    const std::string path = std::string(directory) + "/broken.frag";
    std::ofstream(path, std::ios::binary)
        << gpu::assembleFragmentSource("out vec4 oCol;\nvoid main() { oCol = vec4(undeclared); }\n");
    std::string output;
    EXPECT_NE(validate(validator, path, output), 0) << output;
    std::remove(path.c_str());
    rmdir(directory);
}

}  // namespace
