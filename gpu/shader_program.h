// A linked GL program and the cache of its uniform locations by name.
#pragma once

#include "gpu/gl.h"

#include <string>
#include <utility>
#include <vector>

namespace gpu {

struct ShaderProgram {
    GLuint id = 0;
    std::vector<std::pair<std::string, GLint>> uniforms;  // in order of first lookup; -1 cached too

    // Compiles and links both complete sources; on failure appends one prefixed message to
    // `diagnostics` (when given) and leaves the record empty.
    bool link(const char* vertexSource, const char* fragmentSource, std::string* diagnostics);
    GLint uniform(const char* name);
    void release();
};

GLuint compileShader(GLenum stage, const char* source, std::string* diagnostics);

// Version line + shared shader functions + `fragmentBody`, paired with the full-screen vertex shader.
bool buildProgram(ShaderProgram& program, const char* fragmentBody, std::string* diagnostics = nullptr);

// The fragment source buildProgram compiles for `fragmentBody`.
std::string assembleFragmentSource(const char* fragmentBody);

extern const char* const kVersionLine;
extern const char* const kFullscreenVertexShader;
extern const char* const kShaderHeader;
extern const char* const kBlitFragment;

} // namespace gpu
