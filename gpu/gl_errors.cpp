/*
 * Empties GL's error flags with at most eight glGetError reads.
 */
#include "gpu/gl_errors.h"

#include "gpu/gl.h"

namespace gpu {

void drainGLErrors()
{
    constexpr int kMaxReads = 8;
    for (int reads = 0; reads < kMaxReads && glGetError() != GL_NO_ERROR; ++reads) {
    }
}

} // namespace gpu
