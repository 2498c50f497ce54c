// FxPlugin's frame driver: GL lifecycle, one host frame from the host's record to its output.
#include "framework/audio_analysis.h"
#include "framework/fx_plugin.h"
#include "framework/monotonic_clock.h"
#include "gpu/gl_errors.h"
#include "gpu/gl_loader.h"
#include "gpu/host_state_guard.h"
#include "gpu/output.h"

namespace fx {

// Only loads the GL table and arms the first-frame set-up. Programs and the effect are built on
// the next processOpenGL, which sees setupDone false. A failed load leaves glReady false, so every
// frame then returns kFail.
FFUInt32 FxPlugin::initGL(const FFGLViewportStruct&)
{
    glReady = gpu::loadGL();
    setupDone = false;
    effectReady = false;
    clock.lastClock = 0.0;  // the next frame restarts the clock
    return ffgl::kSuccess;
}

FFUInt32 FxPlugin::deInitGL()
{
    // Without a loaded table no GL call may be made, so nothing is released. The flags are still
    // reset, so a later initGL starts over.
    if (glReady) {
        releaseEffectQuietly();
        blitProgram.release();
        gpu::releaseFullscreenVao(fullscreenVao);
        gpu::drainGLErrors();
    }
    setupDone = false;
    effectReady = false;
    return ffgl::kSuccess;
}

void FxPlugin::releaseEffectQuietly() noexcept
{
    // Any exception from the effect's releaseEffect is swallowed, because deInitGL and a failed
    // set-up must still finish their own clean-up.
    try {
        releaseEffect();
    } catch (...) {
    }
}

bool FxPlugin::runFirstFrameSetUp(const FrameContext& frame)
{
    setupDone = true;  // once per initGL, whatever the outcome
    bool ready = false;
    try {
        gpu::createFullscreenVao(fullscreenVao);
        std::string diagnostics;
        const bool blitBuilt = gpu::buildProgram(blitProgram, gpu::kBlitFragment, &diagnostics);
        if (!blitBuilt)
            failures.report(Failure::OutputProgram, programFailureText("output", diagnostics).c_str());
        // The effect is built only after the pass-through program and the VAO exist. On failure
        // effectReady stays false, so every frame takes the drawFallback branch.
        ready = blitBuilt && fullscreenVao != 0 && buildEffect();
    } catch (...) {
        ready = false;
    }
    if (!ready)
        releaseEffectQuietly();
    gpu::bindHostOutput(frame);  // the set-up may have bound other framebuffers and viewports
    return ready;
}

FFUInt32 FxPlugin::processOpenGL(const ProcessOpenGLStruct* record)
{
    if (!record)
        return ffgl::kFail;
    FrameContext frame{};
    frame.bpm = 120.0f;
    frame.maxU = 1.0f;
    frame.maxV = 1.0f;
    // maxU and maxV are the share of the hardware texture the image fills: a 1280-wide image in a
    // 2048-wide texture gives 0.625. A zero hardware size leaves 1.
    if (record->numInputTextures > 0 && record->inputTextures && record->inputTextures[0]) {
        const FFGLTextureStruct& input = *record->inputTextures[0];
        frame.inputTexture = input.Handle;
        frame.inputWidth = input.Width;
        frame.inputHeight = input.Height;
        if (input.HardwareWidth != 0)
            frame.maxU = static_cast<float>(input.Width) / static_cast<float>(input.HardwareWidth);
        if (input.HardwareHeight != 0)
            frame.maxV = static_cast<float>(input.Height) / static_cast<float>(input.HardwareHeight);
    }
    // An effect that takes input fails without it; a source runs with inputTexture 0.
    if (!isSource && frame.inputTexture == 0)
        return ffgl::kFail;
    if (!glReady)
        return ffgl::kFail;

    gpu::drainGLErrors();
    gpu::HostStateGuard guard(record->HostFBO);
    frame.hostFbo = record->HostFBO;
    for (int i = 0; i < 4; ++i)
        frame.viewport[i] = guard.viewport()[i];
    // A zero-sized viewport fails the frame before the clocks advance, so a skipped frame takes no
    // time step.
    if (frame.viewport[2] < 1 || frame.viewport[3] < 1)
        return ffgl::kFail;

    // This step also drives the beat clock while the host has never given a bar phase.
    const double step = advanceFrameClock(clock, monotonicSeconds(), frame);
    advanceBeatClock(clock, hostBpm, hostBarPhase, step, frame);
    if (!setupDone)
        effectReady = runFirstFrameSetUp(frame);
    // The spectrum parameter is declared with kSpectrumSize elements (registerAudio).
    if (audioParamIndex >= 0)
        if (const ffgl::ParamDeclaration* spectrum = parameter(static_cast<FFUInt32>(audioParamIndex)))
            analyseSpectrum(spectrum->elementValues.get(), frame);

    if (effectReady) {
        bool threw = false;
        try {
            renderEffect(frame);
        } catch (...) {
            threw = true;
        }
        // Rebound whatever renderEffect left bound, so that the fallback draw and the host find
        // the host's output.
        gpu::bindHostOutput(frame);
        glDisable(GL_SCISSOR_TEST);
        if (threw) {
            // A render that failed half-way may have left writes masked or triangles culled, which
            // would make the fallback draw nothing at all.
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            glDisable(GL_CULL_FACE);
            glDisable(GL_DEPTH_TEST);
            gpu::drawFallback(frame, blitProgram, fullscreenVao);
        }
    } else {
        gpu::drawFallback(frame, blitProgram, fullscreenVao);
    }
    // Only frames that reach kSuccess mark their end. After an early return, the next frame's
    // pause is measured from the last successful frame's end.
    endFrameClock(clock, monotonicSeconds());
    return ffgl::kSuccess;
}

} // namespace fx
