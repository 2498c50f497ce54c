/*
 * Builds GL programs from source. compileShader compiles one stage, and ShaderProgram::link joins
 * a vertex stage and a fragment stage into a program. buildProgram pairs the shared full-screen
 * vertex shader with a fragment source made of the version line, the shared header and a caller's
 * body. Every failure deletes the objects made so far and appends the driver's log to the
 * diagnostics string. Uniform locations are looked up once per name and cached on the program
 * until release.
 */
#include "gpu/shader_program.h"

#include "shaders/morvanith_shaders.h"

#include <cstring>

namespace gpu {

const char* const kVersionLine = "#version 330 core\n";
const char* const kFullscreenVertexShader = glsl::kFullscreenVertexShader;
const char* const kShaderHeader = glsl::kShaderHeader;
const char* const kBlitFragment = glsl::kBlitFragment;

namespace {

constexpr GLsizei kLogCapacity = 4096;  // at most 4095 characters of a driver log, then the NUL

void appendLog(std::string* diagnostics, const char* prefix, const char* log)
{
    diagnostics->append(prefix);
    diagnostics->append(log);
}

} // namespace

GLuint compileShader(GLenum stage, const char* source, std::string* diagnostics)
{
    const GLuint shader = glCreateShader(stage);
    if (shader == 0)
        return 0;
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint status = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (status != 0)
        return shader;
    // The log is fetched only when a caller wants it; the zero-filled buffer stays terminated even
    // if the driver writes nothing.
    if (diagnostics) {
        char log[kLogCapacity] = {};
        glGetShaderInfoLog(shader, kLogCapacity, nullptr, log);
        appendLog(diagnostics, stage == GL_VERTEX_SHADER ? "[vs] " : "[fs] ", log);
    }
    glDeleteShader(shader);
    return 0;
}

bool ShaderProgram::link(const char* vertexSource, const char* fragmentSource, std::string* diagnostics)
{
    // The previous program and its cached locations go first, so any failure below leaves id at 0
    // and the cache empty.
    release();
    const GLuint vertex = compileShader(GL_VERTEX_SHADER, vertexSource, diagnostics);
    if (vertex == 0)
        return false;
    const GLuint fragment = compileShader(GL_FRAGMENT_SHADER, fragmentSource, diagnostics);
    if (fragment == 0) {
        glDeleteShader(vertex);
        return false;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    // Still attached, so GL frees them together with the program.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint status = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &status);
    if (status != 0) {
        id = program;
        return true;
    }
    if (diagnostics) {
        char log[kLogCapacity] = {};
        glGetProgramInfoLog(program, kLogCapacity, nullptr, log);
        appendLog(diagnostics, "[link] ", log);
    }
    glDeleteProgram(program);
    return false;
}

GLint ShaderProgram::uniform(const char* name)
{
    const size_t length = std::strlen(name);
    // Length first, then bytes; a miss asks the driver once and caches the answer, -1 included, so
    // repeated lookups of the same name make no GL call.
    for (const auto& entry : uniforms)
        if (entry.first.size() == length && std::memcmp(entry.first.data(), name, length) == 0)
            return entry.second;
    const GLint location = glGetUniformLocation(id, name);
    uniforms.emplace_back(std::string(name, length), location);
    return location;
}

void ShaderProgram::release()
{
    if (id != 0)
        glDeleteProgram(id);
    id = 0;
    uniforms.clear();
}

std::string assembleFragmentSource(const char* fragmentBody)
{
    std::string source(kVersionLine);
    source += kShaderHeader;
    source += fragmentBody;
    return source;
}

bool buildProgram(ShaderProgram& program, const char* fragmentBody, std::string* diagnostics)
{
    // With no string given, the log goes into a local that is dropped on return.
    std::string local;
    return program.link(kFullscreenVertexShader, assembleFragmentSource(fragmentBody).c_str(),
                        diagnostics ? diagnostics : &local);
}

} // namespace gpu
