// Live GL objects of the current context, counted by name, for the soak run: a host or plug-in that leaks
// textures, buffers or framebuffers frame after frame shows up as a growing count.
#pragma once

#include <string>

namespace live {

struct GLObjectCounts {
    int textures = 0;
    int buffers = 0;
    int framebuffers = 0;
    int renderbuffers = 0;
    int vertexArrays = 0;
    int programs = 0;
    int shaders = 0;

    int total() const { return textures + buffers + framebuffers + renderbuffers + vertexArrays + programs + shaders; }
    bool operator==(const GLObjectCounts& other) const;
};

// Needs a current context. Probes every name up to a little past the newest one the GL hands out.
GLObjectCounts countGLObjects();

std::string describe(const GLObjectCounts& counts);

}  // namespace live
