#include "gpu/gl_errors.h"

#include "gpu/gl.h"

namespace gpu {

void drainGLErrors(int maxReads)
{
    for (int reads = 0; reads < maxReads && glGetError() != GL_NO_ERROR; ++reads) {
    }
}

} // namespace gpu
