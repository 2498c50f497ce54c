// Morvanith's parameter rows and its style presets.
#pragma once

#include "framework/param_table.h"

namespace morvanith {

enum Row : int {
    kStyle = 0,
    kFlow,
    kFlowScale,
    kFlowEvolve,
    kEdgeFollow,
    kDriftX,
    kDriftY,
    kZoom,
    kRotate,
    kRefresh,
    kDetailKeep,
    kSmear,
    kFade,
    kBristle,
    kImpasto,
    kSaturation,
    kContrast,
    kDryWet,
    kBeatReveal,
    kRevealAmount,
    kAudioFlow,
    kQuality,
    kReset,
    kFxOpacity,
    kRowCount
};

constexpr int kStyleCount = 10;    // besides "Custom"
constexpr int kPresetColumns = 16;  // rows kFlow to kContrast

extern const fx::ParamSpec kParamTable[kRowCount];
extern const float kStylePresets[kStyleCount][kPresetColumns];

fx::EffectDescriptor descriptor();

// A parameter value rounded to an index: halves away from zero, saturating far outside any list.
int roundToIndex(float value);

} // namespace morvanith
