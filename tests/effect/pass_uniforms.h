// The uniform values of the two passes, as the renderer sets them, in the order of their vec4 components.
#pragma once

namespace painttest {

struct FlowUniforms {
    float maxU = 1.0f, maxV = 1.0f, restart = 0.0f, dt = 0.0f;                    // uSrcP
    float flowAmount = 0.0f, flowScale = 1.0f, flowTime = 0.0f, edgeFollow = 0.0f;  // uFlow
    float driftX = 0.0f, driftY = 0.0f, minusZoom = 0.0f, rotate = 0.0f;           // uMove
    float refresh = 0.0f, detailKeep = 0.0f, smear = 0.0f, fade = 0.0f;            // uPaint
    float bristle = 0.0f, grainOffset = 0.0f;                                       // uMisc.xy
    float width = 0.0f, height = 0.0f;                                              // uRes
};

struct LookUniforms {
    float maxU = 1.0f, maxV = 1.0f, dryWet = 1.0f, opacity = 1.0f;   // uSrcP
    float impasto = 0.0f, saturation = 1.0f, contrast = 1.0f;         // uLook.xyz
    float width = 0.0f, height = 0.0f;                                // uRes: the canvas size
};

}  // namespace painttest
