// A loadable FFGL effect for morvanith-live's window tests, with the kinds of parameter Morvanith lacks: a colour
// (hue, saturation, brightness, alpha), a switch that makes it fail its frames, a text and a file. It fills its
// output with the colour; when told to fail, it answers FF_FAIL and draws nothing.
#include "ffgl/abi.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

PluginInfoStruct info = {2, 1, {'L', 'p', 'r', 'b'}, {'L', 'i', 'v', 'e', ' ', 'P', 'r', 'o', 'b', 'e'}, ffgl::kEffect};

enum Parameter : FFUInt32 { kHue, kSaturation, kBrightness, kAlpha, kFail, kCaption, kPattern, kCount };

struct Declaration {
    const char* name;
    FFUInt32 type;
    float defaultValue;
    const char* group;
};

const Declaration kParameters[kCount] = {
    {"Tint", ffgl::kTypeHue, 0.0f, "Colour"},           {"Tint Saturation", ffgl::kTypeSaturation, 1.0f, "Colour"},
    {"Tint Brightness", ffgl::kTypeBrightness, 1.0f, "Colour"}, {"Tint Alpha", ffgl::kTypeAlpha, 1.0f, "Colour"},
    {"Fail Frames", ffgl::kTypeBoolean, 0.0f, "Frame"},    {"Caption", ffgl::kTypeText, 0.0f, "Frame"},
    {"Pattern", ffgl::kTypeFile, 0.0f, "Frame"},
};

struct Instance {
    float values[kCount] = {0.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f};
    std::string caption = "probe";
    std::string pattern;
    char display[64] = {};
};

int instances = 0;

FFMixed value(FFUInt32 v) {
    FFMixed mixed;
    mixed.PointerValue = nullptr;
    mixed.UIntValue = v;
    return mixed;
}

FFMixed pointer(const void* p) {
    FFMixed mixed;
    mixed.PointerValue = const_cast<void*>(p);
    return mixed;
}

FFMixed floatValue(float f) {
    FFUInt32 bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    return value(bits);
}

float floatOf(FFUInt32 bits) {
    float f = 0.0f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

bool isText(FFUInt32 index) { return index == kCaption || index == kPattern; }

void copyInto(const StringBufferStruct& buffer, const char* text) {
    if (!buffer.address || buffer.maxToWrite == 0) return;
    std::strncpy(buffer.address, text, buffer.maxToWrite - 1);
}

FFMixed process(Instance& instance, const ProcessOpenGLStruct& frame) {
    if (instance.values[kFail] >= 0.5f) return value(ffgl::kFail);
    float h = instance.values[kHue] - std::floor(instance.values[kHue]);
    const float s = instance.values[kSaturation], v = instance.values[kBrightness];
    const int sector = static_cast<int>(h * 6.0f) % 6;
    const float f = h * 6.0f - std::floor(h * 6.0f);
    const float p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    const float rgb[6][3] = {{v, t, p}, {q, v, p}, {p, v, t}, {p, q, v}, {t, p, v}, {v, p, q}};
    // The host's framebuffer is bound with its viewport; the clear colour is the only state touched, and it is
    // put back as a plug-in must.
    GLfloat previous[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, previous);
    glClearColor(rgb[sector][0], rgb[sector][1], rgb[sector][2], instance.values[kAlpha]);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(previous[0], previous[1], previous[2], previous[3]);
    (void)frame;
    return value(ffgl::kSuccess);
}

}  // namespace

FFGL_EXPORT FFMixed FFGL_CALL plugMain(FFUInt32 code, FFMixed input, FFInstanceID id) {
    Instance* instance = static_cast<Instance*>(id);
    const FFUInt32 index = input.UIntValue;
    switch (code) {
    case ffgl::kGetInfo: return pointer(&info);
    case ffgl::kInitialiseV2:
    case ffgl::kDeinitialise: return value(ffgl::kSuccess);
    case ffgl::kGetNumParameters: return value(kCount);
    case ffgl::kGetParameterName: return index < kCount ? pointer(kParameters[index].name) : value(ffgl::kFail);
    case ffgl::kGetParameterType: return index < kCount ? value(kParameters[index].type) : value(ffgl::kFail);
    case ffgl::kGetParameterDefault:
        if (index >= kCount) return value(ffgl::kFail);
        if (isText(index)) return pointer(index == kCaption ? "probe" : "");
        return floatValue(kParameters[index].defaultValue);
    case ffgl::kGetParameterGroup: {
        const auto* query = static_cast<const GetStringStruct*>(input.PointerValue);
        if (!query || query->parameterNumber >= kCount) return value(ffgl::kFail);
        copyInto(query->stringBuffer, kParameters[query->parameterNumber].group);
        return value(ffgl::kSuccess);
    }
    case ffgl::kGetRange: {
        auto* query = static_cast<GetRangeStruct*>(input.PointerValue);
        if (!query || query->parameterNumber >= kCount || isText(query->parameterNumber)) return value(ffgl::kFail);
        query->range = {0.0f, 1.0f};
        return value(ffgl::kSuccess);
    }
    case ffgl::kGetPluginCaps: return value(index == ffgl::kCapMinimumInputFrames || index == ffgl::kCapMaximumInputFrames ? 1 : ffgl::kFail);
    case ffgl::kInstantiateGL:
        ++instances;
        return pointer(new Instance);
    case ffgl::kDeinstantiateGL:
        if (!instance) return value(ffgl::kFail);
        delete instance;
        --instances;
        return value(ffgl::kSuccess);
    case ffgl::kSetParameter: {
        const auto* set = static_cast<const SetParameterStruct*>(input.PointerValue);
        if (!instance || !set || set->ParameterNumber >= kCount) return value(ffgl::kFail);
        if (isText(set->ParameterNumber)) {
            const char* text = static_cast<const char*>(set->NewParameterValue.PointerValue);
            (set->ParameterNumber == kCaption ? instance->caption : instance->pattern) = text ? text : "";
        } else {
            instance->values[set->ParameterNumber] = floatOf(set->NewParameterValue.UIntValue);
        }
        return value(ffgl::kSuccess);
    }
    case ffgl::kGetParameter:
        if (!instance || index >= kCount) return value(ffgl::kFail);
        if (isText(index)) return pointer(index == kCaption ? instance->caption.c_str() : instance->pattern.c_str());
        return floatValue(instance->values[index]);
    case ffgl::kGetParameterDisplay:
        if (!instance || index >= kCount) return value(ffgl::kFail);
        if (isText(index)) return pointer(index == kCaption ? instance->caption.c_str() : instance->pattern.c_str());
        std::snprintf(instance->display, sizeof instance->display, "%.2f", static_cast<double>(instance->values[index]));
        return pointer(instance->display);
    case ffgl::kProcessOpenGL: {
        const auto* frame = static_cast<const ProcessOpenGLStruct*>(input.PointerValue);
        if (!instance || !frame) return value(ffgl::kFail);
        return process(*instance, *frame);
    }
    default: return value(ffgl::kFail);
    }
}
