/*
 * Test helpers that read GL state back to the CPU: texture contents as floats, texture level
 * sizes, a program's uniform values, and counts of live GL objects. The helpers that change a
 * binding or the pack alignment save it and put it back, so they can run between frames without
 * disturbing the renderer. A texture that cannot be read, or a uniform that does not exist, is
 * recorded as a gtest failure and yields zeros.
 */
#include "gl_readback.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace painttest {

// Attaches level 0 to a temporary read framebuffer and reads it as GL_RGBA floats, bottom row
// first like FloatImage. Rows of four floats always meet a pack alignment of 4.
FloatImage readTextureFloat(GLuint texture, int width, int height) {
    FloatImage image(width, height);
    GLint previousRead = 0;
    GLint previousPack = 4;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previousRead);
    glGetIntegerv(GL_PACK_ALIGNMENT, &previousPack);
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // If the framebuffer is incomplete, the image stays all zeros and the test records a failure
    // instead of aborting.
    if (glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE)
        glReadPixels(0, 0, width, height, GL_RGBA, GL_FLOAT, image.rgba.data());
    else
        ADD_FAILURE() << "texture " << texture << " cannot be read back";
    // Deleting the bound framebuffer resets the read binding to 0, so the saved binding is
    // restored only after the delete.
    glDeleteFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(previousRead));
    glPixelStorei(GL_PACK_ALIGNMENT, previousPack);
    return image;
}

// Host framebuffers are read through ffglhost, whose floats replace the zero-filled rgba.
FloatImage readFramebufferFloat(const ffglhost::HostFramebuffer& target) {
    FloatImage image(target.width, target.height);
    image.rgba = ffglhost::readPixelsFloat(target);
    return image;
}

namespace {

// Queries a level-0 parameter of the texture, with the 2-D texture binding saved and restored
// around the query.
GLint textureLevelParameter(GLuint texture, GLenum parameter) {
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glBindTexture(GL_TEXTURE_2D, texture);
    GLint value = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, parameter, &value);
    glBindTexture(GL_TEXTURE_2D, GLuint(previous));
    return value;
}

}  // namespace

GLint textureLevelWidth(GLuint texture) { return textureLevelParameter(texture, GL_TEXTURE_WIDTH); }
GLint textureLevelHeight(GLuint texture) { return textureLevelParameter(texture, GL_TEXTURE_HEIGHT); }

// Reads up to four floats of an active uniform. Unused slots stay 0, and a name with no location
// adds a failure and returns zeros.
std::array<float, 4> uniformValue(GLuint program, const char* name) {
    std::array<float, 4> value{};
    const GLint location = glGetUniformLocation(program, name);
    if (location < 0) {
        ADD_FAILURE() << "program " << program << " has no active uniform " << name;
        return value;
    }
    glGetUniformfv(program, location, value.data());
    return value;
}

// Maps each active uniform's name to up to four floats. Sampler uniforms are read as integers and
// stored as their texture unit. glGetActiveUniform truncates names to the 128-byte buffer.
std::map<std::string, std::array<float, 4>> allUniforms(GLuint program) {
    std::map<std::string, std::array<float, 4>> values;
    GLint count = 0;
    glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
    for (GLint i = 0; i < count; ++i) {
        char name[128] = {};
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(program, GLuint(i), sizeof name, nullptr, &size, &type, name);
        std::array<float, 4> value{};
        if (type == GL_SAMPLER_2D) {
            GLint unit = 0;
            glGetUniformiv(program, glGetUniformLocation(program, name), &unit);
            value[0] = float(unit);
        } else {
            glGetUniformfv(program, glGetUniformLocation(program, name), value.data());
        }
        values[name] = value;
    }
    return values;
}

// Equal only when every kind's count matches.
bool ObjectCensus::operator==(const ObjectCensus& o) const {
    return textures == o.textures && framebuffers == o.framebuffers && programs == o.programs &&
           shaders == o.shaders && vertexArrays == o.vertexArrays && buffers == o.buffers;
}

// Counts live objects of each kind by testing every name from 1 up to a freshly generated probe
// name with the matching glIs* call.
ObjectCensus takeCensus() {
    // One fresh name of each kind marks how far the scan must go; the probes are deleted straight away.
    GLuint texture = 0, framebuffer = 0, vertexArray = 0, buffer = 0;
    glGenTextures(1, &texture);
    glGenFramebuffers(1, &framebuffer);
    glGenVertexArrays(1, &vertexArray);
    glGenBuffers(1, &buffer);
    const GLuint program = glCreateProgram();  // programs and shaders share one name space
    glDeleteTextures(1, &texture);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteVertexArrays(1, &vertexArray);
    glDeleteBuffers(1, &buffer);
    glDeleteProgram(program);

    ObjectCensus census;
    for (GLuint name = 1; name < texture; ++name) census.textures += glIsTexture(name) ? 1 : 0;
    for (GLuint name = 1; name < framebuffer; ++name) census.framebuffers += glIsFramebuffer(name) ? 1 : 0;
    for (GLuint name = 1; name < vertexArray; ++name) census.vertexArrays += glIsVertexArray(name) ? 1 : 0;
    for (GLuint name = 1; name < buffer; ++name) census.buffers += glIsBuffer(name) ? 1 : 0;
    // Programs and shaders are told apart by glIsProgram and glIsShader over the one shared range.
    for (GLuint name = 1; name < program; ++name) {
        census.programs += glIsProgram(name) ? 1 : 0;
        census.shaders += glIsShader(name) ? 1 : 0;
    }
    return census;
}

// Formats a census on one line for failure messages, for instance when two censuses differ.
std::string describe(const ObjectCensus& c) {
    std::ostringstream text;
    text << c.textures << " textures, " << c.framebuffers << " framebuffers, " << c.programs << " programs, "
         << c.shaders << " shaders, " << c.vertexArrays << " vertex arrays, " << c.buffers << " buffers";
    return text.str();
}

}  // namespace painttest
