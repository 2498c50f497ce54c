// The renderer's per-frame arithmetic on the CPU: canvas size and the factors the passes receive.
#pragma once

#include "ffgl/relaxed_float.h"
#include "framework/frame_context.h"

#include <vector>

namespace morvanith {

struct CanvasSize {
    int width;
    int height;
};

// The viewport's aspect, longer side at most the "Quality" side, never upscaled, sides >= 16.
CanvasSize canvasSizeFor(float quality, int viewportWidth, int viewportHeight);

struct PaintFactors {
    float dt;           // the frame's step, at most 0.1 s
    float refresh;      // share of the live picture taken this frame, beat flash included
    float fade;         // share of the paint lost this frame
    float flowAmount;   // flow speed, boosted by the audio pulse
    float grainOffset;  // moves the bristle grain every frame, repeating every 251 frames
};

// Advances `flowTime` and `pulseLevel` and derives this frame's factors from the parameters.
PaintFactors stepPaintFactors(const std::vector<ffgl::RelaxedFloat>& values, const fx::FrameContext& frame,
                              float& flowTime, float& pulseLevel);

} // namespace morvanith
