// An in-process host for the paint effect: a headless GL context, the plug-in's own plugMain driven through
// ffglhost, the frame clock under the test's control, and a white-box view of each instance's renderer.
#pragma once

#include "float_image.h"
#include "parameter_set.h"
#include "pass_uniforms.h"

#include "effect/morvanith.h"
#include "effect/morvanith_params.h"
#include "ffglhost/headless_gl.h"
#include "ffglhost/host_framebuffer.h"
#include "ffglhost/host_textures.h"
#include "ffglhost/plugin_instance.h"
#include "ffglhost/plugin_library.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace painttest {

class PaintHost {
public:
    // nullptr, with the reason in `error`, when there is no GL context or the plug-in refuses to initialise.
    // Installs the manual clock and switches the process to parameter values in their own units.
    static std::unique_ptr<PaintHost> create(std::string& error);
    ~PaintHost();
    PaintHost(const PaintHost&) = delete;
    PaintHost& operator=(const PaintHost&) = delete;

    const ffglhost::PluginLibrary& plugin() const { return *plugin_; }

    // GL errors the driver reported through debug output since the host was made (or since the last
    // clearErrors). The frame driver drains glGetError, so this is the only place an error it caused shows.
    uint64_t errorCount() const;
    std::string firstError() const;
    void clearErrors();

private:
    PaintHost() = default;
    std::unique_ptr<ffglhost::HeadlessGL> gl_;
    std::unique_ptr<ffglhost::PluginLibrary> plugin_;
};

// The renderer's state as the frame left it, read through the effect object behind an instance id.
class RendererView {
public:
    explicit RendererView(FFInstanceID instance);

    morvanith::Morvanith& effect() const { return *effect_; }
    const gpu::RenderTarget& canvas(int index) const;
    int currentCanvas() const;
    GLuint flowProgram() const;
    GLuint lookProgram() const;
    float flowTime() const;
    float pulseLevel() const;
    int lastStyle() const;
    // The canvas holding the latest paint, read back as floats.
    FloatImage currentPaint() const;

    // The uniforms the last frame left in the two programs.
    FlowUniforms flowUniforms() const;
    LookUniforms lookUniforms() const;

private:
    morvanith::Morvanith* effect_ = nullptr;
};

class PaintInstance {
public:
    static std::optional<PaintInstance> create(const PaintHost& host, int width, int height);

    FFInstanceID id() const { return instance_.id(); }
    const ffglhost::PluginLibrary& plugin() const { return *plugin_; }
    RendererView view() const { return RendererView(instance_.id()); }

    FFUInt32 set(morvanith::Row row, float value) const;
    // The value the host reads back, in parameter units; NaN when the plug-in refuses the read.
    float get(morvanith::Row row) const;
    // Every row but "Reset".
    void apply(const ParameterSet& parameters) const;
    // A rising edge on "Reset", then back to rest, as a host button sends it.
    void fireReset() const;
    FFUInt32 setBeat(float bpm, float barPhase) const { return plugin_->setBeatInfo(id(), bpm, barPhase); }
    // Writes `level` into spectrum elements 1 to 11, the ones the low audio level is taken from.
    void setLowAudio(float level) const;

    // Moves the clock by `seconds`, then submits one frame into `target`.
    FFUInt32 frameAfter(double seconds, const ffglhost::InputTexture& input,
                        const ffglhost::HostFramebuffer& target) const;
    FFUInt32 deinstantiate() { return instance_.deinstantiate(); }

private:
    PaintInstance(const ffglhost::PluginLibrary& plugin, ffglhost::PluginInstance instance)
        : plugin_(&plugin), instance_(std::move(instance)) {}
    const ffglhost::PluginLibrary* plugin_;
    ffglhost::PluginInstance instance_;
};

}  // namespace painttest
