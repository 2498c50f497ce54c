// The two exports that make the fake a loadable FFGL plug-in file.
#include "fake_plugin.h"

FFGL_EXPORT FFMixed FFGL_CALL plugMain(FFUInt32 code, FFMixed input, FFInstanceID instance) {
    return fake::plugMain(code, input, instance);
}

FFGL_EXPORT void FFGL_CALL SetLogCallback(PFNLog callback) { fake::setLogCallback(callback); }
