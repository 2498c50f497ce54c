// A loadable FFGL effect for the hosts' tests, with the kinds of parameter Morvanith lacks: a colour (hue,
// saturation, brightness, alpha), a switch that makes it fail its frames, a text, a file, an event, an option
// list and a 64-element FFT buffer. It fills its output with the colour; when told to fail, it answers FF_FAIL
// and draws nothing.
//
// It behaves the way plug-ins built on the common SDK do, which is what the hosts must cope with:
//  - "Reset" counts rising edges (0 → non-0) of its value: each one, seen at the next frame, turns the hue a
//    quarter round and sets saturation 0.5 and brightness 0.75 itself, reporting the value change on the hue
//    alone (the first parameter of the colour); renames "Caption" to "Caption N", hides or shows "Pattern",
//    and adds an element "Shape N" to "Shape", each reported through FF_GET_PARAMETER_EVENTS.
//  - "Crash" set makes its next frame write through a null pointer.
//  - "Slow" set makes each frame take 0.4 s, as a heavy effect does on a software GL; "Level" is a plain slider.
//  - It logs through SetLogCallback: "created an instance", "host NAME VERSION" for FF_SET_HOSTINFO, and
//    "loudest FFT element N" whenever the loudest element of its buffer above 0.05 changes.
#include "ffgl/abi.h"

#include <GL/gl.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

PluginInfoStruct info = {2, 1, {'L', 'p', 'r', 'b'}, {'L', 'i', 'v', 'e', ' ', 'P', 'r', 'o', 'b', 'e'}, ffgl::kEffect};

enum Parameter : FFUInt32 {
    kHue, kSaturation, kBrightness, kAlpha, kFail, kCaption, kPattern, kReset, kShape, kSpectrum, kCrash, kLevel,
    kSlow, kCount
};

constexpr FFUInt32 kSpectrumElements = 64;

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
    {"Pattern", ffgl::kTypeFile, 0.0f, "Frame"},       {"Reset", ffgl::kTypeEvent, 0.0f, "Frame"},
    {"Shape", ffgl::kTypeOption, 0.0f, "Frame"},        {"Audio FFT", ffgl::kTypeBuffer, 0.0f, "Sound"},
    {"Crash", ffgl::kTypeBoolean, 0.0f, "Frame"},       {"Level", ffgl::kTypeStandard, 0.5f, "Frame"},
    {"Slow", ffgl::kTypeBoolean, 0.0f, "Frame"},
};

struct Instance {
    float values[kCount] = {0.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.5f, 0.0f};
    std::string caption = "probe";
    std::string pattern;
    char display[64] = {};
    int pendingSteps = 0;
    int steps = 0;
    std::string captionName;  // the display name, empty until renamed
    bool patternVisible = true;
    std::vector<std::string> shapes = {"Flat", "Ring"};
    uint64_t events[kCount] = {};
    float spectrum[kSpectrumElements] = {};
    int loudest = -1;
};

int instances = 0;
PFNLog logCallback = nullptr;

void log(const std::string& message) {
    if (!logCallback) return;
    std::string copy = message;
    logCallback(copy.data());
}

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

void takeSteps(Instance& instance) {
    for (; instance.pendingSteps > 0; --instance.pendingSteps) {
        ++instance.steps;
        instance.values[kHue] = std::fmod(instance.values[kHue] + 0.25f, 1.0f);
        instance.values[kSaturation] = 0.5f;
        instance.values[kBrightness] = 0.75f;
        instance.events[kHue] |= ffgl::kEventValue;
        instance.captionName = "Caption " + std::to_string(instance.steps);
        instance.events[kCaption] |= ffgl::kEventDisplayName;
        instance.patternVisible = !instance.patternVisible;
        instance.events[kPattern] |= ffgl::kEventVisibility;
        instance.shapes.push_back("Shape " + std::to_string(instance.steps));
        instance.events[kShape] |= ffgl::kEventElements;
    }
}

void reportLoudest(Instance& instance) {
    int loudest = -1;
    float level = 0.05f;
    for (FFUInt32 element = 0; element < kSpectrumElements; ++element)
        if (instance.spectrum[element] > level) {
            level = instance.spectrum[element];
            loudest = static_cast<int>(element);
        }
    if (loudest != instance.loudest && loudest >= 0) log("loudest FFT element " + std::to_string(loudest));
    instance.loudest = loudest;
}

// A bad write, as a plug-in with a bug makes one. Out of the sanitizers' sight, so that a sanitized build
// crashes the same way instead of stopping at their report.
__attribute__((noinline, no_sanitize("undefined", "address"))) void writeThroughNull() {
    volatile int* volatile nowhere = nullptr;
    *nowhere = 1;
}

FFMixed process(Instance& instance, const ProcessOpenGLStruct& frame) {
    if (instance.values[kCrash] >= 0.5f) writeThroughNull();
    if (instance.values[kSlow] >= 0.5f) std::this_thread::sleep_for(std::chrono::milliseconds(400));
    takeSteps(instance);
    reportLoudest(instance);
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

FFGL_EXPORT void FFGL_CALL SetLogCallback(PFNLog callback) { logCallback = callback; }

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
    case ffgl::kGetParameterUsage:
        return index < kCount ? value(index == kSpectrum ? ffgl::kUsageFFT : ffgl::kUsageStandard) : value(ffgl::kFail);
    case ffgl::kGetNumParameterElements:
        if (index == kSpectrum) return value(kSpectrumElements);
        if (index == kShape) return value(static_cast<FFUInt32>(instance ? instance->shapes.size() : 2));
        return value(index < kCount ? 1 : ffgl::kFail);
    case ffgl::kGetParameterElementName: {
        const auto* query = static_cast<const GetParameterElementNameStruct*>(input.PointerValue);
        static const std::vector<std::string> kShapes = {"Flat", "Ring"};
        const std::vector<std::string>& shapes = instance ? instance->shapes : kShapes;
        if (!query || query->ParameterNumber != kShape || query->ElementNumber >= shapes.size())
            return value(ffgl::kFail);
        return pointer(shapes[query->ElementNumber].c_str());
    }
    case ffgl::kGetParameterElementValue: {
        const auto* query = static_cast<const GetParameterElementValueStruct*>(input.PointerValue);
        if (!query) return value(ffgl::kFail);
        if (query->ParameterNumber == kShape) return floatValue(static_cast<float>(query->ElementNumber));
        if (query->ParameterNumber == kSpectrum && instance && query->ElementNumber < kSpectrumElements)
            return floatValue(instance->spectrum[query->ElementNumber]);
        return value(ffgl::kFail);
    }
    case ffgl::kSetParameterElementValue: {
        const auto* set = static_cast<const SetParameterElementValueStruct*>(input.PointerValue);
        if (!instance || !set || set->ParameterNumber != kSpectrum || set->ElementNumber >= kSpectrumElements)
            return value(ffgl::kFail);
        instance->spectrum[set->ElementNumber] = floatOf(set->NewParameterValue.UIntValue);
        return value(ffgl::kSuccess);
    }
    case ffgl::kGetParameterVisibility:
        if (index >= kCount) return value(ffgl::kFail);
        return value(index == kPattern && instance && !instance->patternVisible ? 0 : 1);
    case ffgl::kGetParameterDisplayName: {
        const auto* query = static_cast<const GetStringStruct*>(input.PointerValue);
        if (!instance || !query || query->parameterNumber >= kCount) return value(ffgl::kFail);
        if (query->parameterNumber == kCaption) copyInto(query->stringBuffer, instance->captionName.c_str());
        return value(ffgl::kSuccess);
    }
    case ffgl::kGetParameterEvents: {
        auto* query = static_cast<GetParamEventsStruct*>(input.PointerValue);
        if (!instance || !query) return value(ffgl::kFail);
        FFUInt32 written = 0;
        for (FFUInt32 parameter = 0; parameter < kCount; ++parameter) {
            if (!instance->events[parameter]) continue;
            if (query->events) {
                if (written == query->numEvents) break;
                query->events[written] = {parameter, instance->events[parameter]};
                instance->events[parameter] = 0;
            }
            ++written;
        }
        query->numEvents = written;
        return value(ffgl::kSuccess);
    }
    case ffgl::kSetHostInfo: {
        const auto* host = static_cast<const SetHostinfoStruct*>(input.PointerValue);
        if (!host) return value(ffgl::kFail);
        log(std::string("host ") + (host->name ? host->name : "") + " " +
            (host->version ? host->version : ""));
        return value(ffgl::kSuccess);
    }
    case ffgl::kSetSampleRate: return value(ffgl::kSuccess);
    case ffgl::kGetParameterGroup: {
        const auto* query = static_cast<const GetStringStruct*>(input.PointerValue);
        if (!query || query->parameterNumber >= kCount) return value(ffgl::kFail);
        copyInto(query->stringBuffer, kParameters[query->parameterNumber].group);
        return value(ffgl::kSuccess);
    }
    case ffgl::kGetRange: {
        auto* query = static_cast<GetRangeStruct*>(input.PointerValue);
        if (!query || query->parameterNumber >= kCount || isText(query->parameterNumber)) return value(ffgl::kFail);
        query->range = {0.0f, query->parameterNumber == kShape ? 8.0f : 1.0f};
        return value(ffgl::kSuccess);
    }
    case ffgl::kGetPluginCaps: return value(index == ffgl::kCapMinimumInputFrames || index == ffgl::kCapMaximumInputFrames ? 1 : ffgl::kFail);
    case ffgl::kInstantiateGL:
        ++instances;
        log("created an instance");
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
            const float next = floatOf(set->NewParameterValue.UIntValue);
            if (set->ParameterNumber == kReset && next != 0.0f && instance->values[kReset] == 0.0f)
                ++instance->pendingSteps;
            if (set->ParameterNumber != kSpectrum) instance->values[set->ParameterNumber] = next;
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
