/*
 * Implements the fake plug-in's single entry point, which answers each FFGL code from fixed tables
 * or from the per-instance state it records. plugMain first asks needsInstance whether a code
 * needs an instance. Those codes resolve the id through live(), which accepts only addresses still
 * in the set that instantiate fills and deinstantiate empties, then dispatch through instanceCall.
 * All other codes are answered directly. Value answers are built by value(), which puts the
 * upper-half constant around the real bits. Value inputs are read through valueInput, which
 * records their upper half in the process-wide Observations. Parameter changes set per-index event
 * flags that stay pending until the host drains them with the parameter-events code.
 */
#include "fake_plugin.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>

namespace fake {

namespace {

// Process-wide and set by setLogCallback; while it is null, log() drops every message.
PFNLog logCallback = nullptr;

// A function-local static is built on first use, so it exists before any static initialiser could
// call in. Holding addresses lets live() reject ids that were deleted or never came from
// instantiate.
std::set<Instance*>& liveInstances() {
    static std::set<Instance*> instances;
    return instances;
}

FFMixed value(FFUInt32 bits) {
    FFMixed answer;
    // Shifting twice by 16 gives zero, not undefined behaviour, when uintptr_t is 32 bits. Writing
    // UIntValue next replaces only the bytes that member shares, so on a 64-bit little-endian
    // target the constant stays in the upper half.
    answer.PointerValue = reinterpret_cast<void*>(static_cast<uintptr_t>(kAnswerUpperHalf) << 16 << 16);
    answer.UIntValue = bits;
    return answer;
}

FFMixed pointer(const void* address) {
    FFMixed answer;
    // The const_cast is only there because the union member is a plain void*; callers hand out
    // read-only tables and strings through it.
    answer.PointerValue = const_cast<void*>(address);
    return answer;
}

// The SDK's habit for a failed pointer answer: the pointer value FF_FAIL.
FFMixed failPointer() { return pointer(reinterpret_cast<void*>(static_cast<uintptr_t>(ffgl::kFail))); }

// Both are value-type answers, so they also carry the upper-half constant, and a host must read
// only UIntValue.
FFMixed fail() { return value(ffgl::kFail); }
FFMixed success() { return value(ffgl::kSuccess); }

// memcpy copies the float's bit pattern into the integer without breaking aliasing rules; floatOf
// is the exact inverse, so a round trip keeps every bit.
FFUInt32 bitsOf(float number) {
    FFUInt32 bits;
    std::memcpy(&bits, &number, sizeof bits);
    return bits;
}

float floatOf(FFUInt32 bits) {
    float number;
    std::memcpy(&number, &bits, sizeof number);
    return number;
}

// Records the top 32 bits of the incoming word before returning the low ones, so a test can see
// what the host left there. The split shift keeps this defined on 32-bit pointers, where it
// records zero.
FFUInt32 valueInput(FFMixed input) {
    observations().lastValueInputUpperHalf =
        static_cast<FFUInt32>(reinterpret_cast<uintptr_t>(input.PointerValue) >> 16 >> 16);
    return input.UIntValue;
}

// Built once by the lambda. The name is copied as exactly 16 bytes and the id as 4, so neither
// field gets a terminator.
const PluginInfoStruct& info() {
    static const PluginInfoStruct record = [] {
        PluginInfoStruct built{};
        built.APIMajorVersion = 2;
        built.APIMinorVersion = 1;
        std::memcpy(built.PluginUniqueID, kId, 4);
        std::memcpy(built.PluginName, kName, 16);
        built.PluginType = ffgl::kMixer;
        return built;
    }();
    return record;
}

const PluginExtendedInfoStruct& extendedInfo() {
    static const PluginExtendedInfoStruct record{kVersionMajor, kVersionMinor, kDescription, kAbout, 0, nullptr};
    return record;
}

// Every table lookup below indexes a kParameterCount-long array, so callers check this first.
bool known(FFUInt32 index) { return index < kParameterCount; }

// Precondition: known(index); the array is indexed without a bounds check.
FFUInt32 typeOf(FFUInt32 index) {
    static const FFUInt32 types[kParameterCount] = {ffgl::kTypeStandard, ffgl::kTypeOption, ffgl::kTypeBuffer,
                                                    ffgl::kTypeText, ffgl::kTypeFile};
    return types[index];
}

const char* nameOf(FFUInt32 index) {
    static const char* const names[kParameterCount] = {"Gain", "Mode", "Spectrum", "Caption", "Clip"};
    return names[index];
}

const char* groupOf(FFUInt32 index) {
    static const char* const groups[kParameterCount] = {"Levels", "", "", "Words", ""};
    return groups[index];
}

// Only Gain has a display name. For the others the empty string makes copyIntoHostBuffer write
// zero bytes and still succeed.
const char* displayNameOf(FFUInt32 index) { return index == kGain ? "Gain (dB)" : ""; }

// Mode reports 3 elements, Spectrum kSpectrumBins (8), and every other index 1, even an unknown
// one, so callers check known() first when it matters.
FFUInt32 elementCountOf(FFUInt32 index) {
    if (index == kMode) return 3;
    if (index == kSpectrum) return kSpectrumBins;
    return 1;
}

// The pointer is compared, never dereferenced, before the lookup succeeds. A freed or foreign id
// therefore yields null instead of a dangling Instance.
Instance* live(FFInstanceID id) {
    auto* instance = static_cast<Instance*>(id);
    return liveInstances().count(instance) ? instance : nullptr;
}

void log(const char* message) {
    if (!logCallback) return;
    // Passes a writable copy, so the callback never receives the string literal itself.
    std::string copy = message;
    logCallback(copy.data());
}

// Group and display-name answers: the bytes that fit, never a terminator.
FFMixed copyIntoHostBuffer(FFMixed input, const char* (*textOf)(FFUInt32)) {
    // A null query, a zero-length buffer or a null address fails. An unknown parameter number
    // succeeds having written nothing.
    auto* query = static_cast<GetStringStruct*>(input.PointerValue);
    if (!query || query->stringBuffer.maxToWrite == 0 || !query->stringBuffer.address) return fail();
    if (!known(query->parameterNumber)) return success();
    const char* text = textOf(query->parameterNumber);
    // Example: "Levels" with maxToWrite 4 writes "Leve". With maxToWrite 16 it writes 6 bytes and
    // leaves the rest of the host buffer as it was.
    const size_t count = std::min<size_t>(std::strlen(text), query->stringBuffer.maxToWrite);
    std::memcpy(query->stringBuffer.address, text, count);
    return success();
}

FFMixed thumbnail(FFMixed input) {
    auto* query = static_cast<GetThumbnailStruct*>(input.PointerValue);
    if (!query) return fail();
    // Width and height are reported even without a pixel buffer, so a host can ask for the size
    // first and fetch the 2 × 1 pixels (8 bytes) on a second call.
    query->width = 2;
    query->height = 1;
    if (query->rgbaPixelBuffer) std::memcpy(query->rgbaPixelBuffer, kThumbnailPixels, sizeof kThumbnailPixels);
    return success();
}

FFMixed instantiate(FFMixed input) {
    auto* viewport = static_cast<const FFGLViewportStruct*>(input.PointerValue);
    // A missing or zero-sized viewport fails with the pointer-valued failure, because this code's
    // answer is a pointer.
    if (!viewport || viewport->width == 0 || viewport->height == 0) return failPointer();
    auto* instance = new Instance();
    instance->viewport = *viewport;
    liveInstances().insert(instance);
    // The count mirrors the set so the fixture's TearDown can check that every instance was
    // deinstantiated.
    observations().liveInstances = static_cast<int>(liveInstances().size());
    log("fake: instance created");
    return pointer(instance);
}

FFMixed deinstantiate(Instance& instance) {
    // Removed from the set before deletion, so the freed address can no longer pass live().
    liveInstances().erase(&instance);
    observations().liveInstances = static_cast<int>(liveInstances().size());
    delete &instance;
    return success();
}

FFMixed processFrame(Instance& instance, FFMixed input) {
    auto* frame = static_cast<const ProcessOpenGLStruct*>(input.PointerValue);
    if (!frame) return fail();
    // Only the latest frame is kept. A null texture slot is still recorded, as not present, so
    // entry i always matches input slot i.
    instance.lastInputs.clear();
    for (FFUInt32 slot = 0; slot < frame->numInputTextures; ++slot) {
        RecordedTexture recorded;
        if (const FFGLTextureStruct* texture = frame->inputTextures[slot]) {
            recorded.present = true;
            recorded.texture = *texture;
        }
        instance.lastInputs.push_back(recorded);
    }
    instance.lastHostFbo = frame->HostFBO;
    ++instance.frames;
    // Runs after the frame is recorded, while the host's GL state for this call is still current.
    if (observations().onProcess) observations().onProcess(*frame);
    return success();
}

FFMixed setParameter(Instance& instance, FFMixed input) {
    auto* change = static_cast<const SetParameterStruct*>(input.PointerValue);
    if (!change || !known(change->ParameterNumber)) return fail();
    const FFUInt32 index = change->ParameterNumber;
    // Text and file values are copied into the instance's strings, with a null pointer stored as
    // "". Every other parameter takes the low 32 bits as a float's bit pattern.
    if (index == kCaption || index == kClip) {
        const char* text = static_cast<const char*>(change->NewParameterValue.PointerValue);
        (index == kCaption ? instance.caption : instance.clip) = text ? text : "";
    } else {
        instance.values[index] = floatOf(valueInput(change->NewParameterValue));
    }
    // OR-ing keeps a flag raised across repeated sets until parameterEvents clears it.
    instance.pendingEvents[index] |= ffgl::kEventValue;
    return success();
}

FFMixed getParameter(Instance& instance, FFUInt32 index) {
    if (!known(index)) return fail();
    // Returns the instance's own string storage, valid until that parameter is set again or the
    // instance is deinstantiated.
    if (index == kCaption) return pointer(instance.caption.c_str());
    if (index == kClip) return pointer(instance.clip.c_str());
    return value(bitsOf(instance.values[index]));
}

FFMixed display(Instance& instance, FFUInt32 index) {
    if (!known(index)) return pointer(nullptr);
    if (index == kCaption) return pointer(instance.caption.c_str());
    // Everything except Caption, Clip included, is formatted from values[] with two decimals, e.g.
    // Gain 1.5 becomes "1.50". The text is kept in the per-instance buffer so the returned pointer
    // outlives the call.
    std::snprintf(instance.display, sizeof instance.display, "%.2f", static_cast<double>(instance.values[index]));
    return pointer(instance.display);
}

FFMixed parameterEvents(Instance& instance, FFMixed input) {
    auto* query = static_cast<GetParamEventsStruct*>(input.PointerValue);
    if (!query) return fail();
    // With no events array this only counts pending flags and clears none. With an array it writes
    // at most numEvents entries and clears only those written. Example: Gain and Caption pending
    // and a null array gives numEvents 2. A later array of capacity 1 receives Gain only, and
    // Caption stays pending.
    FFUInt32 written = 0;
    for (FFUInt32 index = 0; index < kParameterCount; ++index) {
        if (!instance.pendingEvents[index]) continue;
        if (query->events) {
            if (written == query->numEvents) break;
            query->events[written] = ParamEventStruct{index, instance.pendingEvents[index]};
            instance.pendingEvents[index] = 0;
        }
        ++written;
    }
    query->numEvents = written;
    return success();
}

FFMixed setElementValue(Instance& instance, FFMixed input) {
    auto* change = static_cast<const SetParameterElementValueStruct*>(input.PointerValue);
    // Only Spectrum accepts element values, and only for elements 0 to 7.
    if (!change || change->ParameterNumber != kSpectrum || change->ElementNumber >= kSpectrumBins) return fail();
    instance.spectrum[change->ElementNumber] = floatOf(valueInput(change->NewParameterValue));
    return success();
}

FFMixed elementValue(Instance* instance, FFMixed input) {
    auto* query = static_cast<const GetParameterElementValueStruct*>(input.PointerValue);
    // Bounds come from elementCountOf, so Mode allows 0 to 2 and non-element parameters allow
    // element 0 only.
    if (!query || !known(query->ParameterNumber) || query->ElementNumber >= elementCountOf(query->ParameterNumber))
        return fail();
    // Mode answers its option values, not positions: element 1 gives 10.0. Spectrum needs a live
    // instance. Anything else, including Spectrum without one, gives 0.0.
    if (query->ParameterNumber == kMode) return value(bitsOf(kModeValues[query->ElementNumber]));
    if (query->ParameterNumber == kSpectrum && instance) return value(bitsOf(instance->spectrum[query->ElementNumber]));
    return value(bitsOf(0.0f));
}

FFMixed elementName(FFMixed input) {
    static const char* const modeNames[] = {"Soft", "Hard", "Off"};
    auto* query = static_cast<const GetParameterElementNameStruct*>(input.PointerValue);
    if (!query || query->ParameterNumber != kMode || query->ElementNumber >= 3) return pointer(nullptr);
    return pointer(modeNames[query->ElementNumber]);
}

FFMixed range(FFMixed input) {
    auto* query = static_cast<GetRangeStruct*>(input.PointerValue);
    if (!query) return fail();
    // Gain spans 0 to 4. Every other number, even one that is not a known parameter, gets 0 to 1.
    query->range = query->parameterNumber == kGain ? RangeStruct{0.0f, 4.0f} : RangeStruct{0.0f, 1.0f};
    return success();
}

FFMixed parameterDefault(FFUInt32 index) {
    static const char caption[] = "hello";
    static const char clip[] = "";
    // The same starting values an Instance is built with. Mode's 10.0 is the value of its second
    // option.
    static const float defaults[kParameterCount] = {1.5f, 10.0f, 0.0f, 0.0f, 0.0f};
    if (!known(index)) return fail();
    if (index == kCaption) return pointer(caption);
    if (index == kClip) return pointer(clip);
    return value(bitsOf(defaults[index]));
}

FFMixed fileExtension(FFMixed input) {
    static const char* const extensions[] = {"png", "jpg"};
    auto* query = static_cast<const GetFileParameterExtensionStruct*>(input.PointerValue);
    if (!query || query->ParameterNumber != kClip || query->ExtensionNumber >= 2) return pointer(nullptr);
    return pointer(extensions[query->ExtensionNumber]);
}

FFMixed separatorIndex(FFMixed input) {
    auto* query = static_cast<const GetSeparatorElementIndexStruct*>(input.PointerValue);
    // Mode has one separator, and it sits before element 2; any other parameter or separator index
    // fails.
    if (!query || query->ParameterNumber != kMode || query->SeparatorIndex != 0) return fail();
    return value(2);
}

FFMixed capability(FFUInt32 code) {
    switch (code) {
        // Set-time is the only capability switched on, and the minimum and maximum input counts
        // are both 2, which makes the plug-in a fixed two-input mixer.
        case ffgl::kCapSetTime: return value(1);
        case ffgl::kCapMinimumInputFrames:
        case ffgl::kCapMaximumInputFrames: return value(kInputs);
        default: return value(0);
    }
}

// Codes that need a live instance; null or unknown ids fail before anything is touched.
FFMixed instanceCall(FFUInt32 code, FFMixed input, Instance& instance) {
    switch (code) {
        case ffgl::kGetParameterDisplay: return display(instance, valueInput(input));
        case ffgl::kSetParameter: return setParameter(instance, input);
        case ffgl::kGetParameter: return getParameter(instance, valueInput(input));
        // Slots 0 and 1 are reported in use; any higher slot fails.
        case ffgl::kGetInputStatus: return valueInput(input) < kInputs ? value(ffgl::kInputInUse) : fail();
        case ffgl::kProcessOpenGL: return processFrame(instance, input);
        // The Instance is deleted here, so the reference passed in must not be touched after this
        // case returns.
        case ffgl::kDeinstantiateGL: return deinstantiate(instance);
        case ffgl::kSetTime: {
            auto* seconds = static_cast<const double*>(input.PointerValue);
            if (!seconds) return fail();
            instance.time = *seconds;
            return success();
        }
        case ffgl::kConnect: ++instance.connects; return success();
        case ffgl::kDisconnect: ++instance.disconnects; return success();
        case ffgl::kResize: {
            auto* viewport = static_cast<const FFGLViewportStruct*>(input.PointerValue);
            if (!viewport) return fail();
            instance.viewport = *viewport;
            return success();
        }
        case ffgl::kSetParameterElementValue: return setElementValue(instance, input);
        case ffgl::kSetBeatInfo: {
            auto* beat = static_cast<const SetBeatinfoStruct*>(input.PointerValue);
            if (!beat) return fail();
            instance.beat = *beat;
            return success();
        }
        case ffgl::kSetHostInfo: {
            auto* host = static_cast<const SetHostinfoStruct*>(input.PointerValue);
            // Both strings must be present, because assigning a null char* to std::string is not
            // allowed.
            if (!host || !host->name || !host->version) return fail();
            instance.hostName = host->name;
            instance.hostVersion = host->version;
            return success();
        }
        // The rate is taken from the value word's low 32 bits as an integer, not as float bits.
        case ffgl::kSetSampleRate: instance.sampleRate = valueInput(input); return success();
        case ffgl::kGetParameterEvents: return parameterEvents(instance, input);
        case ffgl::kGetParameterDisplayName: return copyIntoHostBuffer(input, displayNameOf);
        default: return fail();
    }
}

// Enable-plugin-cap is listed so an unknown id fails like the others, yet plugMain refuses it even
// for a live instance.
bool needsInstance(FFUInt32 code) {
    switch (code) {
        case ffgl::kGetParameterDisplay:
        case ffgl::kSetParameter:
        case ffgl::kGetParameter:
        case ffgl::kGetInputStatus:
        case ffgl::kProcessOpenGL:
        case ffgl::kDeinstantiateGL:
        case ffgl::kSetTime:
        case ffgl::kConnect:
        case ffgl::kDisconnect:
        case ffgl::kResize:
        case ffgl::kSetParameterElementValue:
        case ffgl::kSetBeatInfo:
        case ffgl::kSetHostInfo:
        case ffgl::kSetSampleRate:
        case ffgl::kGetParameterEvents:
        case ffgl::kGetParameterDisplayName:
        case ffgl::kEnablePluginCap: return true;
        default: return false;
    }
}

}  // namespace

// One shared record for the whole process, across all instances and tests, which is why the
// fixture resets onProcess after each test.
Observations& observations() {
    static Observations shared;
    return shared;
}

void FFGL_CALL setLogCallback(PFNLog callback) { logCallback = callback; }

FFMixed FFGL_CALL plugMain(FFUInt32 code, FFMixed input, FFInstanceID id) {
    if (needsInstance(code)) {
        Instance* instance = live(id);
        // The display code answers with a pointer, so its failure is the pointer-valued FF_FAIL;
        // every other instance code fails with a value.
        if (!instance) return code == ffgl::kGetParameterDisplay ? failPointer() : fail();
        if (code == ffgl::kEnablePluginCap) return fail();
        return instanceCall(code, input, *instance);
    }
    switch (code) {
        case ffgl::kGetInfo: return pointer(&info());
        case ffgl::kGetExtendedInfo: return pointer(&extendedInfo());
        case ffgl::kInitialiseV2:
        case ffgl::kDeinitialise: return success();
        case ffgl::kGetPluginCaps: return capability(valueInput(input));
        case ffgl::kGetPluginShortName: return pointer(kShortName);
        case ffgl::kGetThumbnail: return thumbnail(input);
        case ffgl::kInstantiateGL: return instantiate(input);
        case ffgl::kGetNumParameters: return value(kParameterCount);
        case ffgl::kGetParameterName: {
            const FFUInt32 index = valueInput(input);
            return known(index) ? pointer(nameOf(index)) : pointer(nullptr);
        }
        case ffgl::kGetParameterType: {
            const FFUInt32 index = valueInput(input);
            return known(index) ? value(typeOf(index)) : fail();
        }
        case ffgl::kGetParameterDefault: return parameterDefault(valueInput(input));
        case ffgl::kGetParameterUsage: {
            const FFUInt32 index = valueInput(input);
            if (!known(index)) return fail();
            return value(index == kSpectrum ? ffgl::kUsageFFT : ffgl::kUsageStandard);
        }
        case ffgl::kGetRange: return range(input);
        case ffgl::kGetParameterGroup: return copyIntoHostBuffer(input, groupOf);
        case ffgl::kGetNumParameterElements: {
            const FFUInt32 index = valueInput(input);
            return known(index) ? value(elementCountOf(index)) : fail();
        }
        case ffgl::kGetParameterElementName: return elementName(input);
        // Works with or without an instance: a null or dead id gives Spectrum elements a value of
        // 0.
        case ffgl::kGetParameterElementValue: return elementValue(id ? live(id) : nullptr, input);
        case ffgl::kGetParameterVisibility: {
            const FFUInt32 index = valueInput(input);
            if (!known(index)) return fail();
            // Clip is the only hidden parameter.
            return value(index == kClip ? 0 : 1);
        }
        // Clip has two extensions and Mode one separator; every other index, known or not, reports
        // 0.
        case ffgl::kGetNumFileParameterExtensions: return value(valueInput(input) == kClip ? 2 : 0);
        case ffgl::kGetFileParameterExtension: return fileExtension(input);
        case ffgl::kGetNumElementSeparators: return value(valueInput(input) == kMode ? 1 : 0);
        case ffgl::kGetSeparatorElementIndex: return separatorIndex(input);
        default: return fail();
    }
}

}  // namespace fake
