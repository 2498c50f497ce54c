// The process-wide GL function table (glad, OpenGL core up to 4.1, no extensions).
#pragma once

#include <glad/gl.h>
