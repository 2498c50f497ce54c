#include "tools/live/live_plugin_host.h"

#include "toolkit/audio_spectrum.h"
#include "toolkit/render_error.h"
#include "ffglhost/host_framebuffer.h"
#include "tools/live/gl_state_probe.h"

#include <algorithm>

namespace live {

LivePluginHost::LivePluginHost(render::LoadedPlugin& plugin, int width, int height)
    : plugin_(plugin), width_(width), height_(height) {
    instance_ = ffglhost::PluginInstance::instantiate(
        *plugin_.library, FFGLViewportStruct{0, 0, static_cast<FFUInt32>(width), static_cast<FFUInt32>(height)});
    if (!instance_)
        throw render::RenderError("plug-in '" + plugin_.source + "' (" + plugin_.identity.name +
                                  ") refuses to make an instance (FF_INSTANTIATE_GL)");
    takesInput_ = plugin_.identity.type == ffgl::kEffect;
    setsTime_ = plugin_.library->pluginCaps(ffgl::kCapSetTime) == ffgl::kSuccess;
    spectrumParameter_ = plugin_.parameters.spectrumParameter();
    if (spectrumParameter_) plugin_.library->setSampleRate(instance_->id(), render::kAnalysisRate);
    plugin_.library->setHostInfo(instance_->id(), "morvanith-live", "1.0");

    output_ = ffglhost::createHostFramebuffer(width, height);
    if (!ffglhost::isComplete(output_))
        throw render::RenderError("cannot make a " + std::to_string(width) + "x" + std::to_string(height) +
                                  " framebuffer");
    input_ = ffglhost::createInputTexture({width, height, 0, 0, {0, 0, 0, 255}},
                                          std::vector<uint8_t>(static_cast<size_t>(width) * height * 4, 0));
    if (!input_.texture) throw render::RenderError("cannot make the input texture");
    GLint previous = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
    glGenFramebuffers(1, &inputFramebuffer_);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, inputFramebuffer_);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, input_.texture, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previous));

    const size_t count = plugin_.parameters.records().size();
    values_.assign(count, 0.0f);
    texts_.assign(count, std::string());
    displays_.assign(count, std::string());
    refreshAll();
}

LivePluginHost::~LivePluginHost() {
    if (inputFramebuffer_) glDeleteFramebuffers(1, &inputFramebuffer_);
    ffglhost::releaseInputTexture(input_);
    ffglhost::releaseHostFramebuffer(output_);
    instance_.reset();
}

void LivePluginHost::upload(const std::vector<uint8_t>& rgba) {
    if (rgba.size() != static_cast<size_t>(width_) * height_ * 4) return;
    GLint previous = 0, unpack = 4;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpack);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glBindTexture(GL_TEXTURE_2D, input_.texture);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    glPixelStorei(GL_UNPACK_ALIGNMENT, unpack);
}

FrameResult LivePluginHost::process(double seconds, const std::optional<BeatInfo>& beat, const float* spectrum,
                                    bool intoWindow) {
    const FFInstanceID id = instance_->id();
    if (setsTime_) plugin_.library->setTime(id, seconds);
    if (beat) plugin_.library->setBeatInfo(id, beat->bpm, beat->barPhase);
    if (spectrum && spectrumParameter_) {
        const FFUInt32 count =
            std::min<FFUInt32>(spectrumParameter_->elementCount.value_or(0), render::kSpectrumBins);
        spectrum_.assign(spectrum, spectrum + count);
        for (FFUInt32 bin = 0; bin < count; ++bin)
            plugin_.library->setParameterElementValue(id, spectrumParameter_->index, bin, spectrum[bin]);
    }
    GLuint target = 0;
    if (intoWindow) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, width_, height_);
    } else {
        ffglhost::bindAsHostTarget(output_);
        target = output_.framebuffer;
    }
    const GLStateProbe before = GLStateProbe::read();
    std::vector<FFGLTextureStruct*> inputs;
    FFGLTextureStruct inputRecord = input_.ffgl;
    if (takesInput_) inputs.push_back(&inputRecord);
    const FFUInt32 answer = plugin_.library->processOpenGL(id, inputs, target);
    FrameResult result;
    result.ok = answer == ffgl::kSuccess;
    result.stateChanges = GLStateProbe::read().changesFrom(before);
    if (!result.stateChanges.empty()) before.restore();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // An event is a press: it goes back to 0 once the plug-in has seen a frame with it.
    for (FFUInt32 index : pressedEvents_) {
        plugin_.library->setFloatParameter(id, index, 0.0f);
        refresh(index);
    }
    pressedEvents_.clear();
    takeEvents();
    return result;
}

void LivePluginHost::takeEvents() {
    if (!hasEvents_) {
        // A plug-in without parameter events may still change its own values: read them all, as a host must.
        refreshAll();
        return;
    }
    const std::optional<FFUInt32> pending = plugin_.library->pendingParameterEventCount(instance_->id());
    if (!pending) {
        hasEvents_ = false;
        refreshAll();
        return;
    }
    if (*pending == 0) return;
    const auto events = plugin_.library->takeParameterEvents(instance_->id(), *pending);
    if (!events) {
        refreshAll();
        return;
    }
    for (const ParamEventStruct& event : *events) {
        if (event.ParameterNumber >= values_.size()) continue;
        refresh(event.ParameterNumber);
        if (event.eventFlags & ffgl::kEventValue) ++changedByPlugin_;
    }
}

void LivePluginHost::refresh(FFUInt32 index) {
    const ffglhost::ParameterRecord& record = plugin_.parameters.records().at(index);
    const FFInstanceID id = instance_->id();
    if (record.type && ffglhost::isTextType(*record.type)) {
        texts_[index] = plugin_.library->textParameter(id, index).value_or("");
        displays_[index] = texts_[index];
        return;
    }
    if (record.type == ffgl::kTypeBuffer) return;
    values_[index] = plugin_.library->floatParameter(id, index).value_or(values_[index]);
    displays_[index] = plugin_.library->parameterDisplay(id, index).value_or("");
}

void LivePluginHost::refreshAll() {
    for (FFUInt32 index = 0; index < values_.size(); ++index) refresh(index);
}

void LivePluginHost::setValue(FFUInt32 index, float value) {
    plugin_.library->setFloatParameter(instance_->id(), index, value);
    const ffglhost::ParameterRecord& record = plugin_.parameters.records().at(index);
    if (record.type == ffgl::kTypeEvent && value != 0.0f) pressedEvents_.push_back(index);
    refresh(index);
}

void LivePluginHost::setText(FFUInt32 index, const std::string& text) {
    plugin_.library->setTextParameter(instance_->id(), index, text.c_str());
    refresh(index);
}

}  // namespace live
