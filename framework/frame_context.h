// Everything an effect learns about one frame, built by the frame driver and valid during renderEffect.
#pragma once

#include <cstdint>

namespace fx {

struct FrameContext {
    uint32_t inputTexture;
    float maxU;
    float maxV;
    uint32_t inputWidth;
    uint32_t inputHeight;
    int32_t viewport[4];  // x, y, width, height
    uint32_t hostFbo;
    double time;
    float dt;
    double beat;
    float bpm;
    bool restart;
    uint64_t frameIndex;
    float audioLow;
    float audioMid;
    float audioHigh;
    float audioBands[32];
    bool audioValid;
};

} // namespace fx
