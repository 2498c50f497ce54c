/*
 * Replays one host frame: binds the output framebuffer (0 when there is none), sets the host's
 * viewport and its unit-9 texture, optionally dirties state, then sets the clear colour and pixel
 * store and calls the plug-in once with zero or one input.
 */
#include "frame_submission.h"

#include "gl_state_audit.h"

#include <vector>

namespace plugintest {

Viewport fullViewport(const ffglhost::HostFramebuffer& output) { return {0, 0, output.width, output.height}; }

FFUInt32 submitFrame(const ffglhost::PluginLibrary& plugin, FFInstanceID instance, const HostFrame& frame)
{
    glBindFramebuffer(GL_FRAMEBUFFER, frame.output ? frame.output->framebuffer : 0);
    glViewport(frame.viewport[0], frame.viewport[1], frame.viewport[2], frame.viewport[3]);
    if (frame.textureOnUnit9 != 0) {
        glActiveTexture(GL_TEXTURE0 + kHostTextureUnit);
        glBindTexture(GL_TEXTURE_2D, frame.textureOnUnit9);
        glActiveTexture(GL_TEXTURE0);
    }
    if (frame.careless)
        leaveHostStateDirty();
    glClearColor(kHostClearColor[0], kHostClearColor[1], kHostClearColor[2], kHostClearColor[3]);
    applyHostPixelStore(frame.pixelStore);
    // Copied so the plug-in receives a pointer to local storage rather than one into the caller's
    // InputTexture.
    FFGLTextureStruct record{};
    std::vector<FFGLTextureStruct*> inputs;
    if (frame.input) {
        record = frame.input->ffgl;
        inputs.push_back(&record);
    }
    return plugin.processOpenGL(instance, inputs, frame.output ? frame.output->framebuffer : 0);
}

} // namespace plugintest
