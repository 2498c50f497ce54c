// The host side of a render: a headless GL context, one plug-in instance, the input texture and the
// framebuffer the plug-in draws into, and the per-frame calls a host makes (time, beat, audio spectrum, the
// frame itself). Lives on the render thread: GL contexts are per thread.
#pragma once

#include "toolkit/automation.h"
#include "toolkit/loaded_plugin.h"
#include "toolkit/media_probe.h"
#include "toolkit/parameter_settings.h"
#include "toolkit/pixel_readback.h"
#include "ffglhost/headless_gl.h"
#include "ffglhost/host_framebuffer.h"
#include "ffglhost/host_textures.h"
#include "ffglhost/instance_driver.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace toolkit {

class FrameClock;

struct HostSettings {
    int width = 0;
    int height = 0;
    Rational frameRate{30, 1};
    std::optional<double> bpm;
    std::vector<ParameterSetting> parameters;
    // Applied before each frame, after the settings.
    std::vector<toolkit::ParameterTrack> tracks;
    int readbackDepth = 3;
};

class FrameHost {
public:
    // Makes the context and the instance and applies the settings; throws ToolError.
    FrameHost(LoadedPlugin& plugin, const HostSettings& settings);
    ~FrameHost();
    FrameHost(const FrameHost&) = delete;
    FrameHost& operator=(const FrameHost&) = delete;

    // True when the plug-in takes the spectrum; it is fitted to as many elements as the plug-in declares.
    bool takesSpectrum() const { return plugin_.parameters.spectrumParameter() != nullptr; }

    // Renders frame `index` from `rgba` (width × height × 4 bytes, GL row order; ignored by a source plug-in)
    // and `spectrum` (null when there is no sound) and starts reading it back. When the read-back ring is full
    // it first finishes the oldest frame into `finished` and returns its index.
    std::optional<int64_t> render(int64_t index, const std::vector<uint8_t>& rgba, const float* spectrum,
                                  std::vector<uint8_t>& finished);
    // Finishes the oldest frame still being read back; nullopt when none is.
    std::optional<int64_t> drain(std::vector<uint8_t>& finished);

    // Every parameter's value as the instance holds it now (after the first frame: a style's preset has been
    // loaded), index for index with the plug-in's parameter records.
    std::vector<toolkit::CurrentValue> currentValues() const;

    // The renderer string of the GL, for the benchmark's report.
    std::string rendererName() const;

private:
    void upload(const std::vector<uint8_t>& rgba);
    void submit(double seconds, const float* spectrum);
    void applySettings(bool menuChoices);
    void applyTracks(double seconds);
    void prime(const std::vector<uint8_t>& rgba);

    LoadedPlugin& plugin_;
    HostSettings settings_;
    std::unique_ptr<ffglhost::HeadlessGL> gl_;
    std::unique_ptr<FrameClock> clock_;
    std::unique_ptr<ffglhost::InstanceDriver> driver_;
    ffglhost::InputTexture input_;
    ffglhost::HostFramebuffer output_;
    std::unique_ptr<PixelReadback> readback_;
    bool takesInput_ = true;
    bool started_ = false;
    std::vector<std::optional<float>> held_;  // per track: the value last sent, for tracks that hold
    std::optional<double> lastTime_;
    std::chrono::steady_clock::time_point wallStart_;
};

}  // namespace toolkit
