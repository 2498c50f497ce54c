// Reading GL state back for comparison: textures and framebuffers as floats, uniform values of a linked
// program, and a census of the GL objects alive in the context.
#pragma once

#include "float_image.h"

#include "ffglhost/host_framebuffer.h"

#include <glad/gl.h>

#include <array>
#include <map>
#include <string>

namespace painttest {

// Level 0 of a 2D texture with `width` × `height` texels, read through a temporary framebuffer; the
// framebuffer and pack bindings are put back.
FloatImage readTextureFloat(GLuint texture, int width, int height);
FloatImage readFramebufferFloat(const ffglhost::HostFramebuffer& target);

GLint textureLevelWidth(GLuint texture);
GLint textureLevelHeight(GLuint texture);

// The current value of a float uniform (up to 4 components, the rest 0) or of a sampler (as a float).
// Fails the test when the program has no active uniform of that name.
std::array<float, 4> uniformValue(GLuint program, const char* name);
// Every active uniform of a program by name, as read with glGetUniformfv.
std::map<std::string, std::array<float, 4>> allUniforms(GLuint program);

// How many names of each kind are alive. Mesa hands out names in increasing order and never reuses them,
// so the census scans every name up to the next one the context would give.
struct ObjectCensus {
    int textures = 0;
    int framebuffers = 0;
    int programs = 0;
    int shaders = 0;
    int vertexArrays = 0;
    int buffers = 0;
    bool operator==(const ObjectCensus& other) const;
};
ObjectCensus takeCensus();
std::string describe(const ObjectCensus& census);

}  // namespace painttest
