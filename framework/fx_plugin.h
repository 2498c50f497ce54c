// FxPlugin: the base of every effect. It turns an effect's parameter table into host parameters,
// keeps their values, drives each frame (clocks, beat, audio, one-time GL set-up) and hands the
// effect a FrameContext. The effect plugs in through buildEffect, releaseEffect and renderEffect.
#pragma once

#include "ffgl/plugin.h"
#include "framework/failure_log.h"
#include "framework/frame_clock.h"
#include "framework/frame_context.h"
#include "framework/param_table.h"
#include "gpu/shader_program.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace fx {

class FxPlugin : public ffgl::CFFGLPlugin {
public:
    explicit FxPlugin(const EffectDescriptor& descriptor);
    ~FxPlugin() override;

    FFUInt32 initGL(const FFGLViewportStruct& viewport) override;
    FFUInt32 deInitGL() override;
    const char* getParameterDisplay(FFUInt32 index) override;
    FFUInt32 setFloatParameter(FFUInt32 index, float value) override;
    FFUInt32 setTextParameter(FFUInt32 index, const char* text) override;
    float getFloatParameter(FFUInt32 index) override;
    const char* getTextParameter(FFUInt32 index) override;
    FFUInt32 processOpenGL(const ProcessOpenGLStruct* frame) override;

    virtual bool buildEffect() = 0;
    virtual void releaseEffect() = 0;
    virtual void renderEffect(const FrameContext& frame) = 0;

    // Effect side, render thread.
    bool eventFired(int row);
    void setParamValue(int row, float value);
    void setParamColor(int row, uint32_t rgb);
    std::string paramText(int row) const;

    // Current value of each row in the parameter's own units; read directly by row index.
    std::vector<ffgl::RelaxedFloat> values;

protected:
    const ParamSpec* params;
    int32_t paramCount;
    bool isSource;
    std::vector<HostParamRef> hostParams;
    std::vector<int32_t> firstHostIndex;
    std::vector<ffgl::RelaxedFloat> colors;  // hue, saturation, brightness, alpha per row
    std::vector<std::string> texts;
    std::unique_ptr<std::atomic<int32_t>[]> eventCounts;
    std::vector<int32_t> eventSeen;
    mutable std::mutex textMutex;
    char displayText[32] = {};
    int32_t audioParamIndex = -1;

    bool glReady = false;
    bool setupDone = false;
    bool effectReady = false;
    FrameClock clock;
    GLuint fullscreenVao = 0;
    gpu::ShaderProgram blitProgram;
    FailureLog failures;

private:
    void registerRow(int row, int32_t& hostIndex);
    void registerAudio(int32_t hostIndex);
    bool runFirstFrameSetUp(const FrameContext& frame);
    void releaseEffectQuietly() noexcept;
    const ParamSpec* rowOf(FFUInt32 index, HostParamRef& ref) const;
};

// Hue, saturation, brightness (each 0..1) of a packed 0xRRGGBB colour.
void rgbToHsv(uint32_t rgb, float& hue, float& saturation, float& brightness);

} // namespace fx
