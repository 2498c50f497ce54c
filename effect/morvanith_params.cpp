/*
 * Defines the parameter rows, the ten style presets, the descriptor that hands the table to the
 * framework, and the rounding used wherever an option value becomes an index. The table's rows
 * must stay in Row enum order, because the renderer reads values by those enum constants. Each
 * preset row must list its values in the order of rows kFlow through kContrast.
 */
#include "effect/morvanith_params.h"

#include <cmath>

namespace morvanith {

using fx::ParamKind;

// Option rows hold an index into their '|' list: Style defaults to 1 (Oil Smear), whose preset
// equals the float defaults below, Quality defaults to 1 (Normal 960) and Beat Reveal to 0 (Off).
const fx::ParamSpec kParamTable[kRowCount] = {
    {"Style", ParamKind::Option, 1, 0, 0, "Style",
     "Custom|Oil Smear|Liquid|Smoke|Wind|Swirl|Melt|Zoom Trails|Dream|Storm|Brush Strokes", 0},
    {"Flow", ParamKind::Float, 0.45f, 0, 1, "Flow", nullptr, 0},
    {"Flow Scale", ParamKind::Float, 2.2f, 0.2f, 12, "Flow", nullptr, 0},
    {"Flow Evolve", ParamKind::Float, 0.25f, 0, 2, "Flow", nullptr, 0},
    {"Edge Follow", ParamKind::Float, 0.35f, 0, 1, "Flow", nullptr, 0},
    {"Drift X", ParamKind::Float, 0, -1, 1, "Flow", nullptr, 0},
    {"Drift Y", ParamKind::Float, 0, -1, 1, "Flow", nullptr, 0},
    {"Zoom", ParamKind::Float, 0, -1, 1, "Flow", nullptr, 0},
    {"Rotate", ParamKind::Float, 0, -1, 1, "Flow", nullptr, 0},
    {"Refresh", ParamKind::Float, 0.12f, 0, 1, "Paint", nullptr, 0},
    {"Detail Keep", ParamKind::Float, 0.35f, 0, 1, "Paint", nullptr, 0},
    {"Smear", ParamKind::Float, 0.5f, 0, 1, "Paint", nullptr, 0},
    {"Fade", ParamKind::Float, 0, 0, 1, "Paint", nullptr, 0},
    {"Bristle", ParamKind::Float, 0.3f, 0, 1, "Paint", nullptr, 0},
    {"Impasto", ParamKind::Float, 0.35f, 0, 1, "Look", nullptr, 0},
    {"Saturation", ParamKind::Float, 1.15f, 0, 2, "Look", nullptr, 0},
    {"Contrast", ParamKind::Float, 1.05f, 0.5f, 2, "Look", nullptr, 0},
    {"Dry Wet", ParamKind::Float, 1, 0, 1, "Look", nullptr, 0},
    {"Beat Reveal", ParamKind::Option, 0, 0, 0, "Pulse", "Off|8 Beats|4 Beats|2 Beats|1 Beat", 0},
    {"Reveal Amount", ParamKind::Float, 0.6f, 0, 1, "Pulse", nullptr, 0},
    {"Audio Flow", ParamKind::Float, 0, 0, 2, "Pulse", nullptr, 0},
    {"Quality", ParamKind::Option, 1, 0, 0, "Output", "Draft 640|Normal 960|High 1280|Full 1920", 0},
    {"Reset", ParamKind::Event, 0, 0, 1, "Output", nullptr, 0},
    {"FX Opacity", ParamKind::Float, 1, 0, 1, "Output", nullptr, 0},
};

// Columns: Flow, Flow Scale, Flow Evolve, Edge Follow, Drift X, Drift Y, Zoom, Rotate, Refresh,
// Detail Keep, Smear, Fade, Bristle, Impasto, Saturation, Contrast.
const float kStylePresets[kStyleCount][kPresetColumns] = {
    {0.45f, 2.2f, 0.25f, 0.35f, 0, 0, 0, 0, 0.12f, 0.35f, 0.5f, 0, 0.3f, 0.35f, 1.15f, 1.05f},  // Oil Smear
    {0.7f, 1.4f, 0.4f, 0.1f, 0, 0, 0, 0, 0.06f, 0.15f, 0.8f, 0, 0, 0.1f, 1.2f, 1},              // Liquid
    {0.35f, 3, 0.5f, 0, 0, 0.18f, 0, 0, 0.08f, 0.1f, 0.9f, 0.08f, 0.1f, 0, 0.8f, 1},            // Smoke
    {0.2f, 1.2f, 0.2f, 0, 0.6f, 0.05f, 0, 0, 0.1f, 0.25f, 0.7f, 0, 0.4f, 0.2f, 1.1f, 1.05f},    // Wind
    {0.3f, 1.6f, 0.2f, 0.2f, 0, 0, 0, 0.5f, 0.09f, 0.3f, 0.5f, 0, 0.2f, 0.3f, 1.2f, 1.05f},     // Swirl
    {0.15f, 2.5f, 0.15f, 0.05f, 0, -0.4f, 0, 0, 0.07f, 0.2f, 0.8f, 0, 0.1f, 0.2f, 1.1f, 1},     // Melt
    {0.12f, 2, 0.2f, 0, 0, 0, 0.45f, 0.06f, 0.14f, 0.3f, 0.4f, 0.02f, 0.1f, 0.15f, 1.15f, 1.05f},  // Zoom Trails
    {0.25f, 1, 0.12f, 0.15f, 0, 0, 0.03f, 0, 0.05f, 0.25f, 1, 0, 0, 0.05f, 1.25f, 0.95f},       // Dream
    {1, 3.5f, 0.9f, 0.3f, 0, 0, 0, 0, 0.16f, 0.4f, 0.6f, 0, 0.5f, 0.45f, 1.2f, 1.15f},          // Storm
    {0.3f, 5, 0.1f, 0.8f, 0, 0, 0, 0, 0.2f, 0.5f, 0.35f, 0, 0.7f, 0.7f, 1.2f, 1.1f},            // Brush Strokes
};

fx::EffectDescriptor descriptor()
{
    return fx::EffectDescriptor{kParamTable, kRowCount, false, true};
}

// Rounds halves away from zero: 2.5 gives 3, -2.5 gives -3 and 0.49999997 gives 0. Values beyond a
// million are clamped first, so an absurd host value such as 1e20 becomes 1000000 instead of
// overflowing the int conversion.
int roundToIndex(float value)
{
    // Option values have no upper bound at the host boundary; keep the int conversion defined.
    constexpr float kLimit = 1e6f;
    const float v = value > kLimit ? kLimit : (value < -kLimit ? -kLimit : value);
    // In double: in float, 0.49999997 + 0.5 already rounds up to 1.
    const double d = v;
    // Adds or subtracts a half and then truncates toward zero: 1.5 becomes trunc(2.0) = 2, and
    // -1.4 becomes trunc(-1.9) = -1.
    return static_cast<int>(d >= 0.0 ? std::trunc(d + 0.5) : std::trunc(d - 0.5));
}

} // namespace morvanith
