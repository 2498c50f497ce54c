// A loadable file that is no FFGL plug-in: it exports a function, but no plugMain.
#include "ffgl/abi.h"

FFGL_EXPORT int notAPlugin() { return 42; }
