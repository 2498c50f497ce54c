/*
 * Renders the paint effect in two GL passes per frame: the flow pass reads the previous canvas and
 * the live input and writes the other canvas of a ping-pong pair, then the look pass shades that
 * freshly written canvas over the input into the host's output. buildEffect has to succeed first,
 * since it compiles both programs and picks the canvas format from a half-float probe. The style
 * index, flow time and pulse level carry over between frames. When the canvases cannot be
 * allocated, the frame falls back to copying the input.
 */
#include "effect/morvanith.h"

#include "effect/morvanith_params.h"
#include "effect/paint_frame.h"
#include "gpu/half_float_probe.h"
#include "gpu/output.h"
#include "shaders/morvanith_shaders.h"

#include <cstdio>
#include <string>

namespace morvanith {

// The base class is built from the descriptor that carries the parameter table.
Morvanith::Morvanith() : fx::FxPlugin(descriptor()) {}

Morvanith::~Morvanith() = default;

// Stops at the first program that fails and reports it under its pass name ("flow" or "look"); the
// format probe runs only once both programs are built.
bool Morvanith::buildEffect()
{
    std::string diagnostics;
    if (!gpu::buildProgram(flowProgram, glsl::kFlowFragment, &diagnostics)) {
        failures.report(fx::Failure::EffectProgram, fx::programFailureText("flow", diagnostics).c_str());
        return false;
    }
    if (!gpu::buildProgram(lookProgram, glsl::kLookFragment, &diagnostics)) {
        failures.report(fx::Failure::EffectProgram, fx::programFailureText("look", diagnostics).c_str());
        return false;
    }
    // Once per set-up of the instance's GL side: the answer holds for the context it runs in.
    const bool truncates =
        gpu::probeHalfFloatStores(blitProgram, fullscreenVao) == gpu::HalfFloatStores::TruncateTowardZero;
    // Chosen once here; renderEffect then creates both canvases in this format on every frame.
    canvasFormat = truncates ? GL_RGBA32F : GL_RGBA16F;
    return true;
}

// Only GPU objects are freed; flow time, pulse level, the style being tracked and the canvas index
// keep their values, and the ensure calls in renderEffect allocate the canvases again.
void Morvanith::releaseEffect()
{
    flowProgram.release();
    lookProgram.release();
    canvas[0].release();
    canvas[1].release();
}

// Preset row style-1 is copied onto the 16 rows from kFlow on, so the Row enum must keep those
// rows contiguous and in the column order of kStylePresets; for example, style 3 (Smoke) sets
// Drift Y to 0.18. Style 0 (Custom) and any out-of-range index leave the values alone.
void Morvanith::applyStylePreset(int style)
{
    if (style < 1 || style > kStyleCount)
        return;
    for (int column = 0; column < kPresetColumns; ++column)
        setParamValue(kFlow + column, kStylePresets[style - 1][column]);
}

void Morvanith::watchStyle()
{
    const int style = roundToIndex(values[kStyle]);
    // Presets apply only when the style changes, so edits made after picking a style last until
    // another style is chosen.
    if (style == lastStyle)
        return;
    // The first rendered frame only records the style, so values a host restored are kept.
    if (lastStyle >= 0 && style > 0)
        applyStylePreset(style);
    lastStyle = style;
}

void Morvanith::renderEffect(const fx::FrameContext& frame)
{
    glDisable(GL_BLEND);
    // Runs before any value is read, so a newly picked preset already shows in this frame.
    watchStyle();

    // For example, Quality 1 on a 1920x1080 viewport gives a 960x540 canvas.
    const CanvasSize size = canvasSizeFor(values[kQuality], frame.viewport[2], frame.viewport[3]);
    // "Reset" is consumed on every frame, whatever else restarts the canvas.
    const bool reset = eventFired(kReset);
    // Compared before the ensure calls, which may reallocate canvas[0], so that a change of size
    // counts as a restart.
    const bool restart = reset || frame.restart || size.width != canvas[0].texture.width
                         || size.height != canvas[0].texture.height;
    // Both canvases share one size and format, so either one can be read while the other is
    // written.
    if (!canvas[0].ensure(size.width, size.height, canvasFormat, GL_LINEAR, GL_CLAMP_TO_EDGE)
        || !canvas[1].ensure(size.width, size.height, canvasFormat, GL_LINEAR, GL_CLAMP_TO_EDGE)) {
        char text[160];
        std::snprintf(text, sizeof text, "cannot create its %dx%d %s canvas; the layer shows its input unchanged",
                      size.width, size.height, canvasFormat == GL_RGBA32F ? "RGBA32F" : "RGBA16F");
        failures.report(fx::Failure::Canvas, text);
        // The fallback copies the input at factor 1 into the host output; stepPaintFactors is
        // skipped, so flow time and pulse level do not advance on such frames.
        gpu::bindHostOutput(frame);
        gpu::blitInput(frame, 1.0f, blitProgram, fullscreenVao);
        return;
    }

    // Cleared on every frame that gets its canvases, so the report goes away once allocation
    // recovers.
    failures.clear(fx::Failure::Canvas);

    const std::vector<ffgl::RelaxedFloat>& P = values;
    // Advances flowTime and pulseLevel in place, and only on frames that reach this point.
    const PaintFactors f = stepPaintFactors(P, frame, flowTime, pulseLevel);
    const auto w = static_cast<float>(size.width);
    const auto h = static_cast<float>(size.height);

    // source holds the paint written on the last frame; the flow pass overwrites target.
    const gpu::RenderTarget& source = canvas[currentCanvas];
    const gpu::RenderTarget& target = canvas[1 - currentCanvas];
    glBindFramebuffer(GL_FRAMEBUFFER, target.fbo);
    glViewport(0, 0, target.texture.width, target.texture.height);
    glUseProgram(flowProgram.id);
    gpu::bindTexture(0, source.texture.id);
    gpu::bindTexture(1, frame.inputTexture);
    glUniform1i(flowProgram.uniform("uPrev"), 0);
    glUniform1i(flowProgram.uniform("uSrc"), 1);
    // z carries the restart flag as 1 or 0, and w carries the capped frame step.
    glUniform4f(flowProgram.uniform("uSrcP"), frame.maxU, frame.maxV, restart ? 1.0f : 0.0f, f.dt);
    glUniform4f(flowProgram.uniform("uFlow"), f.flowAmount, P[kFlowScale], flowTime, P[kEdgeFollow]);
    // Negated: with the backwards advection a positive "Zoom" draws the paint towards the centre.
    glUniform4f(flowProgram.uniform("uMove"), P[kDriftX], P[kDriftY], -P[kZoom], P[kRotate]);
    glUniform4f(flowProgram.uniform("uPaint"), f.refresh, P[kDetailKeep], P[kSmear], f.fade);
    glUniform4f(flowProgram.uniform("uMisc"), P[kBristle], f.grainOffset, 0.0f, 0.0f);
    glUniform2f(flowProgram.uniform("uRes"), w, h);
    gpu::drawFullscreen(fullscreenVao);

    // Flipped before the look pass, so that both the look pass and the next frame's flow pass read
    // the canvas just written.
    currentCanvas = 1 - currentCanvas;

    // The look pass draws into the host's target, yet its uRes below is still the canvas size, not
    // the viewport size.
    gpu::bindHostOutput(frame);
    glUseProgram(lookProgram.id);
    gpu::bindTexture(0, canvas[currentCanvas].texture.id);
    gpu::bindTexture(1, frame.inputTexture);
    glUniform1i(lookProgram.uniform("uBuf"), 0);
    glUniform1i(lookProgram.uniform("uSrc"), 1);
    glUniform4f(lookProgram.uniform("uSrcP"), frame.maxU, frame.maxV, P[kDryWet], P[kFxOpacity]);
    glUniform4f(lookProgram.uniform("uLook"), P[kImpasto], P[kSaturation], P[kContrast], 0.0f);
    glUniform2f(lookProgram.uniform("uRes"), w, h);
    gpu::drawFullscreen(fullscreenVao);
}

} // namespace morvanith
