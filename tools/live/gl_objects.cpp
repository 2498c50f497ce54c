/*
 * Counts the current context's live GL objects of each kind by asking every name up to a limit
 * what it is, so two counts taken apart show a leak as growth.
 */
#include "tools/live/gl_objects.h"

#include <glad/gl.h>

#include <algorithm>

namespace live {

bool GLObjectCounts::operator==(const GLObjectCounts& other) const {
    return textures == other.textures && buffers == other.buffers && framebuffers == other.framebuffers &&
           renderbuffers == other.renderbuffers && vertexArrays == other.vertexArrays &&
           programs == other.programs && shaders == other.shaders;
}

// One fresh name of each kind shows how high names reach, with 4096 of headroom above; the probes
// are deleted again so they are not counted, e.g. newest texture 37 and program 12 give names 1 to
// 4132.
GLObjectCounts countGLObjects() {
    // The newest names tell how far to look; GLs hand names out in rising order, reusing freed ones at most.
    GLuint probe[4] = {0, 0, 0, 0};
    glGenTextures(1, &probe[0]);
    glGenBuffers(1, &probe[1]);
    glGenFramebuffers(1, &probe[2]);
    glGenVertexArrays(1, &probe[3]);
    const GLuint program = glCreateProgram();
    const GLuint limit = std::max({probe[0], probe[1], probe[2], probe[3], program}) + 4096;
    glDeleteTextures(1, &probe[0]);
    glDeleteBuffers(1, &probe[1]);
    glDeleteFramebuffers(1, &probe[2]);
    glDeleteVertexArrays(1, &probe[3]);
    glDeleteProgram(program);

    GLObjectCounts counts;
    // Name 0 is never an object, so the scan starts at 1; renderbuffers and shaders have no probe
    // of their own and are counted only when their names fall below the limit.
    for (GLuint name = 1; name < limit; ++name) {
        counts.textures += glIsTexture(name) ? 1 : 0;
        counts.buffers += glIsBuffer(name) ? 1 : 0;
        counts.framebuffers += glIsFramebuffer(name) ? 1 : 0;
        counts.renderbuffers += glIsRenderbuffer(name) ? 1 : 0;
        counts.vertexArrays += glIsVertexArray(name) ? 1 : 0;
        counts.programs += glIsProgram(name) ? 1 : 0;
        counts.shaders += glIsShader(name) ? 1 : 0;
    }
    return counts;
}

std::string describe(const GLObjectCounts& c) {
    return "textures " + std::to_string(c.textures) + ", buffers " + std::to_string(c.buffers) + ", framebuffers " +
           std::to_string(c.framebuffers) + ", renderbuffers " + std::to_string(c.renderbuffers) +
           ", vertex arrays " + std::to_string(c.vertexArrays) + ", programs " + std::to_string(c.programs) +
           ", shaders " + std::to_string(c.shaders);
}

}  // namespace live
