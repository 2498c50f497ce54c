// A loadable FFGL effect that identifies itself and initialises but refuses every instance, as a plug-in does
// when it cannot work with the host's GL.
#include "ffgl/abi.h"

namespace {

PluginInfoStruct info = {2, 1, {'R', 'f', 's', '1'}, {'R', 'e', 'f', 'u', 's', 'i', 'n', 'g'}, ffgl::kEffect};

FFMixed answer(FFUInt32 value) {
    FFMixed mixed;
    mixed.PointerValue = nullptr;
    mixed.UIntValue = value;
    return mixed;
}

}  // namespace

FFGL_EXPORT FFMixed FFGL_CALL plugMain(FFUInt32 code, FFMixed, FFInstanceID) {
    switch (code) {
        case ffgl::kGetInfo: {
            FFMixed mixed;
            mixed.PointerValue = &info;
            return mixed;
        }
        case ffgl::kInitialiseV2:
        case ffgl::kDeinitialise:
            return answer(ffgl::kSuccess);
        case ffgl::kGetNumParameters:
            return answer(0);
        default:
            // FF_INSTANTIATE_GL among them: FF_FAIL as the pointer value 0xFFFFFFFF.
            return answer(ffgl::kFail);
    }
}
