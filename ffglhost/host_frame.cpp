/*
 * Submits one frame: binds the target, copies the optional input record into a local, and passes a
 * one-element or empty input list to processOpenGL.
 */
#include "ffglhost/host_frame.h"

namespace ffglhost {

FFUInt32 processFrame(const PluginLibrary& plugin, FFInstanceID instance, const InputTexture* input,
                      const HostFramebuffer& target) {
    bindAsHostTarget(target);
    FFGLTextureStruct inputRecord{};
    std::vector<FFGLTextureStruct*> inputs;
    if (input) {
        inputRecord = input->ffgl;
        inputs.push_back(&inputRecord);
    }
    return plugin.processOpenGL(instance, inputs, target.framebuffer);
}

}  // namespace ffglhost
