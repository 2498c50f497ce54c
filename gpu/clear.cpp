/*
 * Clears draw buffer 0 to zero without touching the host's clear colour.
 */
#include "gpu/clear.h"

namespace gpu {

void clearToTransparent()
{
    static const GLfloat kTransparent[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    glClearBufferfv(GL_COLOR, 0, kTransparent);
}

} // namespace gpu
