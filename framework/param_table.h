// How an effect declares its parameters: a static table of rows handed to FxPlugin.
#pragma once

#include <cstdint>

namespace fx {

enum class ParamKind : int32_t {
    Float = 0,
    Integer = 1,
    Boolean = 2,
    Option = 3,
    Event = 4,
    Text = 5,
    Color = 6,
    File = 7,
};

struct ParamSpec {
    const char* name;
    ParamKind kind;
    float defaultValue;
    float minValue;
    float maxValue;
    const char* group;  // null or empty: no group
    const char* text;   // Option: element names joined by '|'; Text: default text; File: the extension
    uint32_t rgb;       // Color: 0xRRGGBB
};

struct EffectDescriptor {
    const ParamSpec* params;  // must outlive every instance
    int32_t paramCount;
    bool isSource;
    bool wantsAudio;
};

// Which row (and which of a colour's four components) a host index stands for; row -1 is the
// audio spectrum.
struct HostParamRef {
    int32_t row;
    int32_t part;
};

} // namespace fx
