// One plug-in instance driven live on the window's GL context: the input texture it reads and the framebuffer
// it draws into around the shared host core, which makes the per-frame host calls and keeps the parameters as
// the plug-in reports them.
#pragma once

#include "toolkit/loaded_plugin.h"
#include "ffglhost/host_framebuffer.h"
#include "ffglhost/host_textures.h"
#include "ffglhost/instance_driver.h"
#include "tools/live/parameter_port.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace live {

using BeatInfo = ffglhost::Beat;

struct FrameResult {
    bool ok = false;             // the plug-in answered FF_SUCCESS
    std::string stateChanges;    // GL state the plug-in did not hand back (put back by the host); empty when none
};

class LivePluginHost : public ParameterPort {
public:
    // Needs the window's context current; throws toolkit::ToolError when the plug-in refuses an instance or
    // a framebuffer of that size cannot be made.
    LivePluginHost(toolkit::LoadedPlugin& plugin, int width, int height);
    // Needs the same context current.
    ~LivePluginHost() override;
    LivePluginHost(const LivePluginHost&) = delete;
    LivePluginHost& operator=(const LivePluginHost&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    bool takesInput() const { return takesInput_; }
    const toolkit::LoadedPlugin& plugin() const { return plugin_; }

    // `rgba` is width × height × 4 bytes, rows in GL order.
    void upload(const std::vector<uint8_t>& rgba);
    // One frame at `seconds` of the session into the output framebuffer. `spectrum` (toolkit::kSpectrumBins
    // magnitudes) may be null. When the plug-in fails the frame, the output holds whatever it held. Leaves the
    // default framebuffer bound.
    FrameResult process(double seconds, const std::optional<BeatInfo>& beat, const float* spectrum);

    GLuint outputFramebuffer() const { return output_.framebuffer; }
    // A framebuffer around the input texture, so a host can show the input when the plug-in fails a frame.
    GLuint inputFramebuffer() const { return inputFramebuffer_; }

    // --- parameters, by FFGL index ---
    float value(FFUInt32 index) const override { return driver_->value(index); }
    const std::string& text(FFUInt32 index) const override { return driver_->text(index); }
    const std::string& display(FFUInt32 index) const override { return driver_->display(index); }
    void setValue(FFUInt32 index, float value) override { driver_->setValue(index, value); }
    void setText(FFUInt32 index, const std::string& text) override { driver_->setText(index, text); }
    // Reads every value again (after a look is loaded, say).
    void refreshAll() { driver_->refreshAll(); }
    // The parameters as the instance describes them now (display names, visibility, option lists).
    const std::vector<ffglhost::ParameterRecord>& records() const override { return driver_->records(); }
    uint64_t metadataGeneration() const { return driver_->metadataGeneration(); }
    // The spectrum last sent, for the panel's plot.
    const std::vector<float>& lastSpectrum() const { return driver_->lastSpectrum(); }

private:

    toolkit::LoadedPlugin& plugin_;
    int width_;
    int height_;
    std::unique_ptr<ffglhost::InstanceDriver> driver_;
    ffglhost::InputTexture input_;
    GLuint inputFramebuffer_ = 0;
    ffglhost::HostFramebuffer output_;
    bool takesInput_ = true;
};

}  // namespace live
