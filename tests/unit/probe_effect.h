// A GL-free effect built on fx::FxPlugin, with a table that uses every parameter kind, plus small
// helpers to look at an instance's whole parameter state and at the registry's pending events.
#pragma once

#include "ffgl/plugin_definition.h"
#include "framework/fx_plugin.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace unit {

// Derived only to reach the protected state; the three hooks never run without GL.
class ProbeEffect : public fx::FxPlugin {
public:
    explicit ProbeEffect(const fx::EffectDescriptor& descriptor) : fx::FxPlugin(descriptor) {}

    bool buildEffect() override { return false; }
    void releaseEffect() override {}
    void renderEffect(const fx::FrameContext&) override {}

    using fx::FxPlugin::audioParamIndex;
    using fx::FxPlugin::colors;
    using fx::FxPlugin::firstHostIndex;
    using fx::FxPlugin::hostParams;
    using fx::FxPlugin::texts;

    int32_t risingEdges(int row) const { return eventCounts[row].load(); }
    int32_t rowCount() const { return paramCount; }
};

// Row numbers of the probe table. Row kGhost has a kind the framework does not know.
enum ProbeRow : int {
    kGain = 0,   // Float -1..3
    kSteps,      // Integer 0..10
    kEnabled,    // Boolean, default 0.7
    kMode,       // Option "A|B|"
    kGhost,      // unknown kind
    kPick,       // Option "x||y"
    kLone,       // Option, null text
    kFire,       // Event
    kLabel,      // Text "hello"
    kTint,       // Color 0xFF0000
    kShade,      // Color 0x336699
    kImage,      // File "png"
    kAnyFile,    // File, null extension
    kNote,       // Text, null default
    kBig,        // Integer -3e9..3e9
    kWide,       // Float -1e38..1e38
    kFixed,      // Float with an empty range 2..2
    kBlank,      // Option, empty text
    kProbeRows
};

inline const fx::ParamSpec* probeTable()
{
    static const fx::ParamSpec table[kProbeRows] = {
        {"Gain", fx::ParamKind::Float, 0.25f, -1.0f, 3.0f, "Mix", nullptr, 0},
        {"Steps", fx::ParamKind::Integer, 3.0f, 0.0f, 10.0f, "Mix", nullptr, 0},
        {"Enabled", fx::ParamKind::Boolean, 0.7f, 0.0f, 1.0f, nullptr, nullptr, 0},
        {"Mode", fx::ParamKind::Option, 1.0f, 0.0f, 0.0f, "", "A|B|", 0},
        {"Ghost", static_cast<fx::ParamKind>(99), 5.0f, 0.0f, 9.0f, "Mix", "Q|R", 0x123456},
        {"Pick", fx::ParamKind::Option, 0.0f, 0.0f, 0.0f, "Mix", "x||y", 0},
        {"Lone", fx::ParamKind::Option, 0.0f, 0.0f, 0.0f, nullptr, nullptr, 0},
        {"Fire", fx::ParamKind::Event, 0.0f, 0.0f, 1.0f, "Mix", nullptr, 0},
        {"Label", fx::ParamKind::Text, 0.0f, 0.0f, 0.0f, nullptr, "hello", 0},
        {"Tint", fx::ParamKind::Color, 0.0f, 0.0f, 0.0f, "Look", nullptr, 0xFF0000},
        {"Shade", fx::ParamKind::Color, 0.0f, 0.0f, 0.0f, nullptr, nullptr, 0x336699},
        {"Image", fx::ParamKind::File, 0.0f, 0.0f, 0.0f, "Files", "png", 0},
        {"Any", fx::ParamKind::File, 0.0f, 0.0f, 0.0f, nullptr, nullptr, 0},
        {"Note", fx::ParamKind::Text, 0.0f, 0.0f, 0.0f, nullptr, nullptr, 0},
        {"Big", fx::ParamKind::Integer, 0.0f, -3e9f, 3e9f, nullptr, nullptr, 0},
        {"Wide", fx::ParamKind::Float, 0.0f, -1e38f, 1e38f, nullptr, nullptr, 0},
        {"Fixed", fx::ParamKind::Float, 2.0f, 2.0f, 2.0f, nullptr, nullptr, 0},
        {"Blank", fx::ParamKind::Option, 0.0f, 0.0f, 0.0f, nullptr, "", 0},
    };
    return table;
}

inline fx::EffectDescriptor probeDescriptor(bool isSource = false, bool wantsAudio = true)
{
    return fx::EffectDescriptor{probeTable(), kProbeRows, isSource, wantsAudio};
}

// Host indices of the probe table as the host must see them: the unknown row takes none, each
// colour takes four, "Audio FFT" comes last.
enum ProbeHost : FFUInt32 {
    hGain = 0, hSteps = 1, hEnabled = 2, hMode = 3, hPick = 4, hLone = 5, hFire = 6, hLabel = 7,
    hTint = 8, hTintSat = 9, hTintBright = 10, hTintAlpha = 11,
    hShade = 12, hShadeSat = 13, hShadeBright = 14, hShadeAlpha = 15,
    hImage = 16, hAnyFile = 17, hNote = 18, hBig = 19, hWide = 20, hFixed = 21, hBlank = 22,
    hAudio = 23, hCount = 24
};

inline uint32_t bitsOf(float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

// Everything a host write could touch, compared bit for bit.
struct ParamState {
    std::vector<uint32_t> values;
    std::vector<uint32_t> colors;
    std::vector<std::string> texts;
    std::vector<int32_t> edges;
    std::vector<uint32_t> spectrum;

    bool operator==(const ParamState& other) const
    {
        return values == other.values && colors == other.colors && texts == other.texts && edges == other.edges
               && spectrum == other.spectrum;
    }
};

inline ParamState captureState(const ProbeEffect& effect)
{
    ParamState state;
    for (const auto& v : effect.values)
        state.values.push_back(bitsOf(v));
    for (const auto& c : effect.colors)
        state.colors.push_back(bitsOf(c));
    for (int row = 0; row < effect.rowCount(); ++row) {
        state.texts.push_back(effect.paramText(row));
        state.edges.push_back(effect.risingEdges(row));
    }
    if (effect.audioParamIndex >= 0)
        if (const ffgl::ParamDeclaration* audio = effect.parameter(static_cast<FFUInt32>(effect.audioParamIndex)))
            for (FFUInt32 k = 0; k < audio->elementCount; ++k)
                state.spectrum.push_back(bitsOf(audio->elementValues[k]));
    return state;
}

// The pending (host index, flags) pairs, collected the way a host does: count first, then copy.
inline std::vector<std::pair<FFUInt32, uint64_t>> collectEvents(ffgl::CFFGLPluginManager& registry)
{
    GetParamEventsStruct query{0, nullptr};
    registry.collectParamEvents(query);
    std::vector<ParamEventStruct> events(query.numEvents + 1);
    GetParamEventsStruct copy{static_cast<FFUInt32>(events.size()), events.data()};
    registry.collectParamEvents(copy);
    EXPECT_EQ(copy.numEvents, query.numEvents) << "the count query and the copy disagree";
    std::vector<std::pair<FFUInt32, uint64_t>> pairs;
    for (FFUInt32 i = 0; i < copy.numEvents; ++i)
        pairs.emplace_back(events[i].ParameterNumber, events[i].eventFlags);
    return pairs;
}

// hostUsesRanges only ever goes from false to true in a process. Tests of the normalised exchange
// need a process where no earlier test has flipped it; ctest runs each test in its own process.
#define SKIP_UNLESS_NORMALISED_EXCHANGE()                                                           \
    do {                                                                                            \
        if (ffgl::hostUsesRanges())                                                                 \
            GTEST_SKIP() << "an earlier test in this process switched the host to ranged values"; \
    } while (0)

} // namespace unit
