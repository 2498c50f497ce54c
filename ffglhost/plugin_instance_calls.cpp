// The calls a host addresses to one instance: lifecycle, frames, parameter values, events and host information.
#include "ffglhost/plugin_library.h"

namespace ffglhost {

std::optional<FFInstanceID> PluginLibrary::instantiateGL(const FFGLViewportStruct& viewport) const {
    // A null or FF_FAIL pointer answer means refusal; anything else is the instance id.
    const FFMixed answer = call(ffgl::kInstantiateGL, mixedFromPointer(&viewport));
    if (isNullOrFail(answer)) return std::nullopt;
    return answer.PointerValue;
}

FFUInt32 PluginLibrary::deinstantiateGL(FFInstanceID instance) const {
    // The plug-in's UIntValue is returned as it stands, so kFail passes through to the caller.
    return callValue(ffgl::kDeinstantiateGL, 0, instance).UIntValue;
}

FFUInt32 PluginLibrary::processOpenGL(FFInstanceID instance, ProcessOpenGLStruct& frame) const {
    return resultOf(ffgl::kProcessOpenGL, mixedFromPointer(&frame), instance);
}

FFUInt32 PluginLibrary::processOpenGL(FFInstanceID instance, const std::vector<FFGLTextureStruct*>& inputs,
                                      FFUInt32 hostFbo) const {
    // A local copy gives the plug-in a mutable array that lives for the whole call without
    // touching the caller's vector.
    std::vector<FFGLTextureStruct*> array = inputs;
    ProcessOpenGLStruct frame{};
    frame.numInputTextures = static_cast<FFUInt32>(array.size());
    // Zero inputs go as a null array with count 0.
    frame.inputTextures = array.empty() ? nullptr : array.data();
    frame.HostFBO = hostFbo;
    return processOpenGL(instance, frame);
}

FFUInt32 PluginLibrary::inputStatus(FFInstanceID instance, FFUInt32 input) const {
    return callValue(ffgl::kGetInputStatus, input, instance).UIntValue;
}

FFUInt32 PluginLibrary::enablePluginCap(FFInstanceID instance, FFUInt32 capability) const {
    return callValue(ffgl::kEnablePluginCap, capability, instance).UIntValue;
}

FFUInt32 PluginLibrary::connect(FFInstanceID instance) const {
    return callValue(ffgl::kConnect, 0, instance).UIntValue;
}

FFUInt32 PluginLibrary::disconnect(FFInstanceID instance) const {
    return callValue(ffgl::kDisconnect, 0, instance).UIntValue;
}

FFUInt32 PluginLibrary::resize(FFInstanceID instance, const FFGLViewportStruct& viewport) const {
    return resultOf(ffgl::kResize, mixedFromPointer(&viewport), instance);
}

// --- instance parameters ---

FFUInt32 PluginLibrary::setFloatParameter(FFInstanceID instance, FFUInt32 index, float value) const {
    // Zero-initialised, so any field not set here reaches the plug-in as 0.
    SetParameterStruct change{};
    change.ParameterNumber = index;
    // The float travels as its bit pattern in UIntValue, with upperHalf_ in the pointer's upper
    // half: 0.5f goes as 0x3F000000.
    change.NewParameterValue = mixedFromUInt(floatToBits(value), upperHalf_);
    return resultOf(ffgl::kSetParameter, mixedFromPointer(&change), instance);
}

std::optional<float> PluginLibrary::floatParameter(FFInstanceID instance, FFUInt32 index) const {
    const FFMixed answer = callValue(ffgl::kGetParameter, index, instance);
    // Only UIntValue is read: equal to kFail it gives nullopt, otherwise its bits are
    // reinterpreted as the float.
    if (isFail(answer)) return std::nullopt;
    return bitsToFloat(answer.UIntValue);
}

FFUInt32 PluginLibrary::setTextParameter(FFInstanceID instance, FFUInt32 index, const char* text) const {
    SetParameterStruct change{};
    change.ParameterNumber = index;
    // The text goes by pointer to the caller's characters; nothing is copied here.
    change.NewParameterValue = mixedFromPointer(text);
    return resultOf(ffgl::kSetParameter, mixedFromPointer(&change), instance);
}

std::optional<std::string> PluginLibrary::textParameter(FFInstanceID instance, FFUInt32 index) const {
    // textFrom copies the answer at once, before any later call can reuse the plug-in's
    // characters.
    return textFrom(callValue(ffgl::kGetParameter, index, instance));
}

std::optional<std::string> PluginLibrary::parameterDisplay(FFInstanceID instance, FFUInt32 index) const {
    return textFrom(callValue(ffgl::kGetParameterDisplay, index, instance));
}

std::optional<std::string> PluginLibrary::parameterDisplayName(FFInstanceID instance, FFUInt32 index,
                                                               FFUInt32 bufferSize) const {
    return stringIntoBuffer(ffgl::kGetParameterDisplayName, index, bufferSize, instance);
}

FFUInt32 PluginLibrary::setParameterElementValue(FFInstanceID instance, FFUInt32 index, FFUInt32 element,
                                                 float value) const {
    SetParameterElementValueStruct change{};
    change.ParameterNumber = index;
    change.ElementNumber = element;
    // Same bit-pattern encoding as setFloatParameter, addressed to one element of the parameter.
    change.NewParameterValue = mixedFromUInt(floatToBits(value), upperHalf_);
    return resultOf(ffgl::kSetParameterElementValue, mixedFromPointer(&change), instance);
}

FFUInt32 PluginLibrary::parameterEvents(FFInstanceID instance, GetParamEventsStruct& query) const {
    return resultOf(ffgl::kGetParameterEvents, mixedFromPointer(&query), instance);
}

std::optional<FFUInt32> PluginLibrary::pendingParameterEventCount(FFInstanceID instance) const {
    // Count 0 and a null array make this a count query: on kSuccess, numEvents holds how many
    // events are waiting.
    GetParamEventsStruct query{};
    query.numEvents = 0;
    query.events = nullptr;
    if (parameterEvents(instance, query) != ffgl::kSuccess) return std::nullopt;
    return query.numEvents;
}

std::optional<std::vector<ParamEventStruct>> PluginLibrary::takeParameterEvents(FFInstanceID instance,
                                                                                FFUInt32 capacity) const {
    // Exactly `capacity` records, so writing past the count we offered is an address-sanitizer error; one record
    // at least, because a null array would turn the copy into a count query.
    std::vector<ParamEventStruct> events(capacity > 0 ? capacity : 1);
    GetParamEventsStruct query{};
    query.numEvents = capacity;
    query.events = events.data();
    // A plug-in claiming more events than the array holds is rejected, so the resize below never
    // exposes records it did not write.
    if (parameterEvents(instance, query) != ffgl::kSuccess || query.numEvents > capacity) return std::nullopt;
    // Shrinks to what was written; with capacity 0, the one spare record is dropped and the vector
    // comes back empty.
    events.resize(query.numEvents);
    return events;
}

// --- host information ---

FFUInt32 PluginLibrary::setBeatInfo(FFInstanceID instance, float bpm, float barPhase) const {
    // Filled in field order: bpm, then barPhase.
    SetBeatinfoStruct beat{bpm, barPhase};
    return resultOf(ffgl::kSetBeatInfo, mixedFromPointer(&beat), instance);
}

FFUInt32 PluginLibrary::setHostInfo(FFInstanceID instance, const char* name, const char* version) const {
    // Only the pointers are stored, so name and version must stay valid through the call.
    SetHostinfoStruct host{name, version};
    return resultOf(ffgl::kSetHostInfo, mixedFromPointer(&host), instance);
}

FFUInt32 PluginLibrary::setSampleRate(FFInstanceID instance, FFUInt32 samplesPerSecond) const {
    // The rate goes by value in the input, not by pointer.
    return callValue(ffgl::kSetSampleRate, samplesPerSecond, instance).UIntValue;
}

FFUInt32 PluginLibrary::setTime(FFInstanceID instance, double seconds) const {
    // Passed as the address of this frame's parameter, so it is valid only during the call.
    return resultOf(ffgl::kSetTime, mixedFromPointer(&seconds), instance);
}

}  // namespace ffglhost
