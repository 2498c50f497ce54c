/*
 * Hosts one plug-in instance on the current GL context. The constructor makes the instance driver,
 * a zeroed RGBA input texture with a read framebuffer around it, and the output framebuffer. Each
 * frame, upload puts the source picture into the input texture. process then runs the driver's
 * before-frame step, the plug-in's processOpenGL into the output and the after-frame step, and
 * restores any GL state the plug-in left changed.
 */
#include "tools/live/live_plugin_host.h"

#include "toolkit/audio_spectrum.h"
#include "toolkit/tool_error.h"
#include "ffglhost/host_framebuffer.h"
#include "tools/live/gl_state_probe.h"

namespace live {

LivePluginHost::LivePluginHost(toolkit::LoadedPlugin& plugin, int width, int height)
    : plugin_(plugin), width_(width), height_(height) {
    driver_ = ffglhost::InstanceDriver::create(*plugin_.library, plugin_.parameters.records(), width, height,
                                               toolkit::hostIdentity("morvanith-live"));
    if (!driver_)
        throw toolkit::ToolError("plug-in '" + plugin_.source + "' (" + plugin_.identity.name +
                                  ") refuses to make an instance (FF_INSTANTIATE_GL)");
    // Only effects are handed the input texture; every other plug-in type is called with no
    // inputs.
    takesInput_ = plugin_.identity.type == ffgl::kEffect;

    output_ = ffglhost::createHostFramebuffer(width, height);
    if (!ffglhost::isComplete(output_))
        throw toolkit::ToolError("cannot make a " + std::to_string(width) + "x" + std::to_string(height) +
                                  " framebuffer");
    // Starts as all-zero bytes, so an effect sees transparent black until the first upload.
    input_ = ffglhost::createInputTexture({width, height, 0, 0, {0, 0, 0, 255}},
                                          std::vector<uint8_t>(static_cast<size_t>(width) * height * 4, 0));
    if (!input_.texture) throw toolkit::ToolError("cannot make the input texture");
    GLint previous = 0;
    // The previous read binding is saved and put back, so building this framebuffer leaves the
    // caller's binding as it was.
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
    glGenFramebuffers(1, &inputFramebuffer_);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, inputFramebuffer_);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, input_.texture, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previous));
}

LivePluginHost::~LivePluginHost() {
    if (inputFramebuffer_) glDeleteFramebuffers(1, &inputFramebuffer_);
    ffglhost::releaseInputTexture(input_);
    ffglhost::releaseHostFramebuffer(output_);
    driver_.reset();
}

void LivePluginHost::upload(const std::vector<uint8_t>& rgba) {
    // A picture of any other size is dropped silently. For example, 1280x720 needs exactly
    // 3,686,400 bytes.
    if (rgba.size() != static_cast<size_t>(width_) * height_ * 4) return;
    GLint previous = 0, unpack = 4;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpack);
    // Alignment 4 suits rows of 4-byte pixels; the caller's alignment is put back afterwards.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glBindTexture(GL_TEXTURE_2D, input_.texture);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    glPixelStorei(GL_UNPACK_ALIGNMENT, unpack);
}

FrameResult LivePluginHost::process(double seconds, const std::optional<BeatInfo>& beat, const float* spectrum) {
    driver_->beforeFrame({seconds, beat, spectrum, static_cast<size_t>(toolkit::kSpectrumBins)});
    ffglhost::bindAsHostTarget(output_);
    const GLuint target = output_.framebuffer;
    const GLStateProbe before = GLStateProbe::read();
    std::vector<FFGLTextureStruct*> inputs;
    // The plug-in gets a pointer to a copy, so it cannot change input_.ffgl itself.
    FFGLTextureStruct inputRecord = input_.ffgl;
    if (takesInput_) inputs.push_back(&inputRecord);
    const FFUInt32 answer = plugin_.library->processOpenGL(driver_->id(), inputs, target);
    FrameResult result;
    result.ok = answer == ffgl::kSuccess;
    result.stateChanges = GLStateProbe::read().changesFrom(before);
    // State is restored only when the probe found a difference from before the call.
    if (!result.stateChanges.empty()) before.restore();
    // Ends with the default framebuffer bound, so the window is drawn from there.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    driver_->afterFrame();
    return result;
}

}  // namespace live
