// The plug-in file's two exports. No exception may leave them: each module carries its own runtime.
#include "ffgl/plugin_definition.h"
#include "framework/log.h"

FFGL_EXPORT FFMixed FFGL_CALL plugMain(FFUInt32 functionCode, FFMixed inputValue, FFInstanceID instanceID)
{
    return ffgl::dispatch(functionCode, inputValue, instanceID);
}

FFGL_EXPORT void FFGL_CALL SetLogCallback(PFNLog callback)
{
    fx::setLogSink(callback);
}
