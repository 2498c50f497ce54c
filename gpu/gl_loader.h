// Resolving GL entry points in the host's context, once per process.
#pragma once

#include "gpu/gl.h"

namespace gpu {

// The resolve function handed to glad: the current context's loader first, then the GL
// library's own exports (where the GL 1.1 names live on Windows).
GLADapiproc getGLProc(const char* name);

// True when the table is usable and the context is OpenGL 3.3 or newer. The first call decides for
// the whole process; later calls make no GL call and return the same answer.
bool loadGL();

// What the first loadGL found: whether the entry points it needs loaded, and the context's version as the
// context reported it (0.0 when it could not be asked).
struct ContextVersion {
    bool entryPointsLoaded = false;
    int major = 0;
    int minor = 0;
};
ContextVersion contextVersionFound();

} // namespace gpu
