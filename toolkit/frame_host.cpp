#include "toolkit/frame_host.h"

#include "toolkit/audio_spectrum.h"
#include "toolkit/frame_timing.h"
#include "toolkit/tool_error.h"
#include "ffglhost/host_frame.h"

#include <algorithm>
#include <thread>

namespace toolkit {

FrameHost::FrameHost(LoadedPlugin& plugin, const HostSettings& settings) : plugin_(plugin), settings_(settings) {
    std::string error;
    gl_ = ffglhost::HeadlessGL::create({}, error);
    if (!gl_) throw ToolError("cannot make an OpenGL context: " + error);
    if (plugin_.clockSeam) clock_ = std::make_unique<FrameClock>(plugin_.clockSeam);

    driver_ = ffglhost::InstanceDriver::create(*plugin_.library, plugin_.parameters.records(), settings.width,
                                               settings.height, hostIdentity("morvanith-render"));
    if (!driver_)
        throw ToolError("plug-in '" + plugin_.source + "' (" + plugin_.identity.name +
                          ") refuses to make an instance (FF_INSTANTIATE_GL)");
    takesInput_ = plugin_.identity.type == ffgl::kEffect;

    output_ = ffglhost::createHostFramebuffer(settings.width, settings.height);
    if (!ffglhost::isComplete(output_)) throw ToolError("cannot make a " + std::to_string(settings.width) + "x" +
                                                          std::to_string(settings.height) + " framebuffer");
    readback_ = std::make_unique<PixelReadback>(settings.width, settings.height, settings.readbackDepth);
    applySettings(false);
    held_.resize(settings_.tracks.size());
    for (size_t t = 0; t < settings_.tracks.size(); ++t)
        for (const ParameterSetting& setting : settings_.parameters)
            if (setting.index == settings_.tracks[t].index && !setting.isText) held_[t] = setting.value;
}

std::vector<toolkit::CurrentValue> FrameHost::currentValues() const {
    return toolkit::readCurrentValues(*plugin_.library, driver_->id(), plugin_.parameters.records());
}

void FrameHost::applyTracks(double seconds) {
    for (size_t t = 0; t < settings_.tracks.size(); ++t) {
        const toolkit::ParameterTrack& track = settings_.tracks[t];
        switch (track.kind) {
            case toolkit::ParameterTrack::Kind::Glide:
                driver_->setValue(track.index, toolkit::trackValue(track, seconds));
                break;
            case toolkit::ParameterTrack::Kind::Hold: {
                // Sent only when it changes, as a user's pick would be: a plug-in may act on the change.
                const float value = toolkit::trackValue(track, seconds);
                if (held_[t] != value) driver_->setValue(track.index, value);
                held_[t] = value;
                break;
            }
            case toolkit::ParameterTrack::Kind::Event:
                if (toolkit::trackFires(track, lastTime_.value_or(-1.0), seconds))
                    driver_->press(track.index);
                break;
        }
    }
    lastTime_ = seconds;
}

FrameHost::~FrameHost() {
    // GL objects go while the context is still current; the context goes last.
    readback_.reset();
    ffglhost::releaseInputTexture(input_);
    ffglhost::releaseHostFramebuffer(output_);
    driver_.reset();
    clock_.reset();
    gl_.reset();
}

std::string FrameHost::rendererName() const { return gl_->rendererString(); }

void FrameHost::applySettings(bool menuChoices) {
    for (const ParameterSetting& setting : settings_.parameters) {
        if (setting.isMenuChoice != menuChoices) continue;
        if (setting.isText)
            driver_->setText(setting.index, setting.text);
        else
            driver_->setValue(setting.index, setting.value);
    }
}

void FrameHost::upload(const std::vector<uint8_t>& rgba) {
    if (!takesInput_) return;
    if (!input_.texture) {
        input_ = ffglhost::createInputTexture({settings_.width, settings_.height}, rgba);
        if (!input_.texture) throw ToolError("cannot make the input texture");
        return;
    }
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glBindTexture(GL_TEXTURE_2D, input_.texture);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, settings_.width, settings_.height, GL_RGBA, GL_UNSIGNED_BYTE,
                    rgba.data());
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
}

void FrameHost::submit(double seconds, const float* spectrum) {
    if (clock_) {
        clock_->set(seconds);
    } else {
        // A plug-in file reads its own clock: the only way to give it the video's frame times is to hand it
        // the frames at that pace.
        std::this_thread::sleep_until(wallStart_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                       std::chrono::duration<double>(seconds)));
    }
    ffglhost::FrameCalls calls;
    calls.seconds = seconds;
    if (settings_.bpm) calls.beat = ffglhost::Beat{static_cast<float>(*settings_.bpm), barPhase(seconds, *settings_.bpm)};
    calls.spectrum = spectrum;
    calls.spectrumBins = kSpectrumBins;
    driver_->beforeFrame(calls);
    const FFUInt32 result =
        ffglhost::processFrame(*plugin_.library, driver_->id(), takesInput_ ? &input_ : nullptr, output_);
    driver_->afterFrame();
    if (result != ffgl::kSuccess)
        throw ToolError("plug-in '" + plugin_.source + "' failed to process a frame (FF_PROCESS_OPENGL)");
}

// Option choices have to reach the plug-in the way a user's menu pick does, after a frame it has seen with
// its defaults (see ParameterSetting::isMenuChoice); everything else is sent again after them, so the user's
// values win over whatever the choice loaded. Both extra frames use frame 0 at time 0, and the built-in
// plug-in's "Reset" starts the picture afresh for the first real frame (another plug-in's event of that name
// may mean anything, so it is left alone).
void FrameHost::prime(const std::vector<uint8_t>& rgba) {
    const bool anyMenuChoice = std::any_of(settings_.parameters.begin(), settings_.parameters.end(),
                                           [](const ParameterSetting& s) { return s.isMenuChoice; });
    if (!anyMenuChoice) return;
    upload(rgba);
    submit(0.0, nullptr);
    applySettings(true);
    submit(0.0, nullptr);
    applySettings(false);
    if (!plugin_.inProcess) return;
    const ffglhost::ParameterRecord* reset = plugin_.parameters.findOrNull("Reset");
    if (reset && reset->type == ffgl::kTypeEvent) driver_->press(reset->index);
}

std::optional<int64_t> FrameHost::render(int64_t index, const std::vector<uint8_t>& rgba, const float* spectrum,
                                         std::vector<uint8_t>& finished) {
    if (!started_) {
        started_ = true;
        wallStart_ = std::chrono::steady_clock::now();
        prime(rgba);
    }
    std::optional<int64_t> done;
    if (readback_->full()) done = readback_->finishOldest(finished);
    upload(rgba);
    const double seconds = frameTime(index, settings_.frameRate);
    applyTracks(seconds);
    submit(seconds, spectrum);
    readback_->start(output_.framebuffer, index);
    return done;
}

std::optional<int64_t> FrameHost::drain(std::vector<uint8_t>& finished) {
    if (readback_->empty()) return std::nullopt;
    return readback_->finishOldest(finished);
}

}  // namespace toolkit
