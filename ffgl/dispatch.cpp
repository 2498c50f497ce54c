/*
 * Routes each host call (a function code, an FFMixed argument and an instance handle) to a plugin
 * instance. Codes that act on a live instance go through needsInstance and dispatchInstance. The
 * rest are answered from the static info records or from a prototype instance. The prototype is
 * created on first use, supplies parameter metadata before any GL instance exists, and is deleted
 * on kDeinitialise. GL instances are created by instantiateGL, used by the host as handles, and
 * deleted by deinstantiateGL. Exceptions never leave dispatch: text answers become a null pointer
 * and all others kFail.
 */
#include "ffgl/plugin.h"
#include "ffgl/plugin_definition.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace ffgl {
namespace {

// Process-wide state. The host makes its lifecycle calls from one thread, one at a time.
CFFGLPlugin* prototype = nullptr;
// A relaxed atomic is enough: it is a one-way flag that orders no other data.
std::atomic<bool> rangesAsked{false};

// PointerValue is cleared first so that all eight bytes are defined, then UIntValue overwrites the
// first four.
FFMixed fromUInt(FFUInt32 value)
{
    FFMixed result;
    result.PointerValue = nullptr;  // the upper half is unspecified to hosts; keep it clean anyway
    result.UIntValue = value;
    return result;
}

FFMixed fromPointer(const void* pointer)
{
    FFMixed result;
    result.PointerValue = const_cast<void*>(pointer);
    return result;
}

// memcpy copies the bits without a type pun; 1.0f travels as 0x3F800000.
FFMixed fromFloat(float value)
{
    FFUInt32 bits;
    std::memcpy(&bits, &value, sizeof bits);
    return fromUInt(bits);
}

// The inverse of fromFloat: turns the bit pattern a host sent in UIntValue back into a float.
float toFloat(FFUInt32 bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Built once at static initialisation; kNullResult answers with a null pointer.
const FFMixed kFailResult = fromUInt(kFail);
const FFMixed kSuccessResult = fromUInt(kSuccess);
const FFMixed kNullResult = fromPointer(nullptr);

// A factory that fails, returns non-success or throws gives nullptr in every case, so callers only
// check for null.
CFFGLPlugin* createInstance()
{
    CFFGLPlugin* instance = nullptr;
    try {
        if (pluginDefinition().createInstance(&instance) != kSuccess)
            return nullptr;
    } catch (...) {
        return nullptr;
    }
    return instance;
}

// If creation fails, prototype stays null and the next call tries again.
CFFGLPlugin* ensurePrototype()
{
    if (!prototype)
        prototype = createInstance();
    return prototype;
}

// Metadata queries use the host's instance when one is given, and the prototype otherwise.
CFFGLPlugin* instanceOrPrototype(FFInstanceID instance)
{
    return instance ? static_cast<CFFGLPlugin*>(instance) : ensurePrototype();
}

// Example: "Flow Scale" into a 4-byte buffer copies "Flow". An empty text copies nothing and still
// succeeds.
FFMixed copyIntoHostBuffer(const std::string& text, const GetStringStruct* request)
{
    if (!request || request->stringBuffer.maxToWrite == 0 || !request->stringBuffer.address)
        return kFailResult;
    // No terminator: a text as long as the buffer or longer fills it and is cut.
    const size_t count = std::min<size_t>(text.size(), request->stringBuffer.maxToWrite);
    std::memcpy(request->stringBuffer.address, text.data(), count);
    return kSuccessResult;
}

// The prototype is made first so metadata queries keep working alongside this instance. The order
// is create, load GL, then initGL; deInitGL runs before the delete even when initGL fails. The
// returned pointer becomes the host's handle.
FFMixed instantiateGL(const FFGLViewportStruct* viewport)
{
    if (!viewport || !ensurePrototype())
        return kFailResult;
    CFFGLPlugin* instance = createInstance();
    if (!instance)
        return kFailResult;
    // The load decides once per process and answers the same from then on, without another GL call.
    if (!pluginDefinition().loadGL()) {
        delete instance;
        return kFailResult;
    }
    if (instance->initGL(*viewport) != kSuccess) {
        instance->deInitGL();
        delete instance;
        return kFailResult;
    }
    return fromPointer(instance);
}

// A still-connected instance is disconnected first, then its GL side is torn down; after the
// delete, the host's handle must not be used again.
FFMixed deinstantiateGL(CFFGLPlugin* instance)
{
    if (instance->connected) {
        instance->disconnect();
        instance->connected = false;
    }
    instance->deInitGL();
    delete instance;
    return kSuccessResult;
}

// An instance the host never connected gets connected on its first frame, so connect always runs
// before processOpenGL.
FFMixed processOpenGL(CFFGLPlugin* instance, const ProcessOpenGLStruct* frame)
{
    if (!frame)
        return kFailResult;
    if (!instance->connected) {
        instance->connect();
        instance->connected = true;
    }
    return fromUInt(instance->processOpenGL(frame));
}

// kCapSetTime answers 1 so hosts send kSetTime; the input limits come from the prototype.
FFMixed pluginCaps(FFUInt32 capability)
{
    const CFFGLPlugin* plugin = ensurePrototype();
    if (!plugin)
        return kFailResult;
    switch (capability) {
    case kCapSetTime: return fromUInt(1);
    case kCapMinimumInputFrames: return fromUInt(plugin->minInputs());
    case kCapMaximumInputFrames: return fromUInt(plugin->maxInputs());
    default: return fromUInt(0);  // top-left orientation included: textures stay bottom-left
    }
}

// A text parameter receives the pointer; anything else, unknown numbers included, is read as float
// bits and left to setFloatParameter.
FFMixed setParameter(CFFGLPlugin* instance, const SetParameterStruct* request)
{
    if (!request)
        return kFailResult;
    const ParamDeclaration* declaration = instance->parameter(request->ParameterNumber);
    if (declaration && declaration->isText())
        return fromUInt(instance->setTextParameter(
            request->ParameterNumber, static_cast<const char*>(request->NewParameterValue.PointerValue)));
    return fromUInt(instance->setFloatParameter(request->ParameterNumber,
                                                toFloat(request->NewParameterValue.UIntValue)));
}

// Mirrors setParameter: text parameters answer with a pointer, all others with their float bits.
FFMixed getParameter(CFFGLPlugin* instance, FFUInt32 index)
{
    const ParamDeclaration* declaration = instance->parameter(index);
    if (declaration && declaration->isText())
        return fromPointer(instance->getTextParameter(index));
    return fromFloat(instance->getFloatParameter(index));
}

// The returned text points into the prototype's declaration, so it stays valid only until
// kDeinitialise deletes the prototype.
FFMixed parameterDefault(FFUInt32 index)
{
    const CFFGLPlugin* plugin = ensurePrototype();
    const ParamDeclaration* declaration = plugin ? plugin->parameter(index) : nullptr;
    if (!declaration)
        return kFailResult;
    if (declaration->isText())
        return fromPointer(declaration->defaultText.c_str());
    return fromFloat(declaration->defaultValue);
}

FFMixed elementCount(FFInstanceID instance, FFUInt32 index)
{
    const CFFGLPlugin* plugin = instanceOrPrototype(instance);
    const ParamDeclaration* declaration = plugin ? plugin->parameter(index) : nullptr;
    return declaration ? fromUInt(declaration->elementCount) : kFailResult;
}

// Element numbers at or past elementCount answer null instead of indexing the names.
FFMixed elementName(FFInstanceID instance, const GetParameterElementNameStruct* request)
{
    const CFFGLPlugin* plugin = request ? instanceOrPrototype(instance) : nullptr;
    const ParamDeclaration* declaration = plugin ? plugin->parameter(request->ParameterNumber) : nullptr;
    if (!declaration || request->ElementNumber >= declaration->elementCount)
        return kNullResult;
    return fromPointer(declaration->elementNames[request->ElementNumber].c_str());
}

FFMixed elementValue(FFInstanceID instance, const GetParameterElementValueStruct* request)
{
    const CFFGLPlugin* plugin = request ? instanceOrPrototype(instance) : nullptr;
    const ParamDeclaration* declaration = plugin ? plugin->parameter(request->ParameterNumber) : nullptr;
    if (!declaration || request->ElementNumber >= declaration->elementCount)
        return kFailResult;
    return fromFloat(declaration->elementValues[request->ElementNumber].load());
}

// An element number out of range fails without writing anything.
FFMixed setElementValue(CFFGLPlugin* instance, const SetParameterElementValueStruct* request)
{
    ParamDeclaration* declaration = request ? instance->parameter(request->ParameterNumber) : nullptr;
    if (!declaration || request->ElementNumber >= declaration->elementCount)
        return kFailResult;
    declaration->elementValues[request->ElementNumber] = toFloat(request->NewParameterValue.UIntValue);
    return kSuccessResult;
}

// The host is recorded as a range user before any check can fail; parameters without a range of
// their own report 0 to 1.
FFMixed getRange(GetRangeStruct* request)
{
    if (!request)
        return kFailResult;
    noteHostUsesRanges();
    const CFFGLPlugin* plugin = ensurePrototype();
    if (!plugin)
        return kFailResult;
    const ParamDeclaration* declaration = plugin->parameter(request->parameterNumber);
    request->range = declaration && declaration->hasRange ? declaration->range : RangeStruct{0.0f, 1.0f};
    return kSuccessResult;
}

// Only a missing prototype fails; unknown or non-file parameters report zero extensions.
FFMixed fileExtensionCount(FFUInt32 index)
{
    const CFFGLPlugin* plugin = ensurePrototype();
    const ParamDeclaration* declaration = plugin ? plugin->parameter(index) : nullptr;
    if (!plugin)
        return kFailResult;
    if (!declaration || declaration->type != kTypeFile)
        return fromUInt(0);
    return fromUInt(static_cast<FFUInt32>(declaration->fileExtensions.size()));
}

FFMixed fileExtension(const GetFileParameterExtensionStruct* request)
{
    const CFFGLPlugin* plugin = request ? ensurePrototype() : nullptr;
    const ParamDeclaration* declaration = plugin ? plugin->parameter(request->ParameterNumber) : nullptr;
    if (!declaration || request->ExtensionNumber >= declaration->fileExtensions.size())
        return kNullResult;
    return fromPointer(declaration->fileExtensions[request->ExtensionNumber].c_str());
}

// Answers that need a live instance; `instance` is never null here.
FFMixed dispatchInstance(FFUInt32 code, FFMixed input, CFFGLPlugin* instance)
{
    // The codes here must match needsInstance: a code listed there but not here gets kFail, and a
    // code handled here but not listed there is never reached.
    switch (code) {
    case kGetParameterDisplay: return fromPointer(instance->getParameterDisplay(input.UIntValue));
    case kSetParameter: return setParameter(instance, static_cast<const SetParameterStruct*>(input.PointerValue));
    case kGetParameter: return getParameter(instance, input.UIntValue);
    case kGetInputStatus: return fromUInt(instance->getInputStatus(input.UIntValue));
    case kProcessOpenGL:
        return processOpenGL(instance, static_cast<const ProcessOpenGLStruct*>(input.PointerValue));
    case kDeinstantiateGL: return deinstantiateGL(instance);
    // The argument is a pointer to a double, not a value held in the union.
    case kSetTime:
        if (!input.PointerValue)
            return kFailResult;
        instance->setTime(*static_cast<const double*>(input.PointerValue));
        return kSuccessResult;
    // connected is set before connect runs, so processOpenGL will not call connect again even if
    // this one fails.
    case kConnect: instance->connected = true; return fromUInt(instance->connect());
    case kDisconnect: instance->connected = false; return fromUInt(instance->disconnect());
    case kResize:
        if (!input.PointerValue)
            return kFailResult;
        return fromUInt(instance->resize(*static_cast<const FFGLViewportStruct*>(input.PointerValue)));
    case kSetParameterElementValue:
        return setElementValue(instance, static_cast<const SetParameterElementValueStruct*>(input.PointerValue));
    case kSetBeatInfo: {
        const auto* beat = static_cast<const SetBeatinfoStruct*>(input.PointerValue);
        if (!beat)
            return kFailResult;
        instance->setBeatInfo(beat->bpm, beat->barPhase);
        return kSuccessResult;
    }
    case kSetHostInfo: {
        const auto* host = static_cast<const SetHostinfoStruct*>(input.PointerValue);
        if (!host)
            return kFailResult;
        instance->setHostInfo(host->name, host->version);
        return kSuccessResult;
    }
    // The sample rate travels as an integer in UIntValue.
    case kSetSampleRate: instance->setSampleRate(input.UIntValue); return kSuccessResult;
    case kGetParameterEvents: {
        auto* request = static_cast<GetParamEventsStruct*>(input.PointerValue);
        if (!request)
            return kFailResult;
        instance->collectParamEvents(*request);
        return kSuccessResult;
    }
    // Copies into the host's buffer instead of returning a pointer, which is why this code is
    // absent from answersWithText.
    case kGetParameterDisplayName: {
        const auto* request = static_cast<const GetStringStruct*>(input.PointerValue);
        const ParamDeclaration* declaration = request ? instance->parameter(request->parameterNumber) : nullptr;
        return copyIntoHostBuffer(declaration ? declaration->name : std::string(), request);
    }
    default: return kFailResult;
    }
}

bool needsInstance(FFUInt32 code)
{
    switch (code) {
    case kGetParameterDisplay: case kSetParameter: case kGetParameter: case kGetInputStatus:
    case kProcessOpenGL: case kDeinstantiateGL: case kSetTime: case kConnect: case kDisconnect:
    case kResize: case kSetParameterElementValue: case kSetBeatInfo: case kSetHostInfo:
    case kSetSampleRate: case kGetParameterEvents: case kGetParameterDisplayName:
        return true;
    default:
        return false;
    }
}

// Codes whose answer is a string pointer; when they fail they return a null pointer instead of
// kFail.
bool answersWithText(FFUInt32 code)
{
    return code == kGetParameterDisplay || code == kGetParameterName || code == kGetPluginShortName
        || code == kGetParameterElementName || code == kGetFileParameterExtension;
}

} // namespace

bool hostUsesRanges() { return rangesAsked.load(std::memory_order_relaxed); }
void noteHostUsesRanges() { rangesAsked.store(true, std::memory_order_relaxed); }

// The noexcept holds because every exception is caught below and mapped to a result.
FFMixed dispatch(FFUInt32 code, FFMixed input, FFInstanceID instance) noexcept
{
    try {
        if (needsInstance(code)) {
            // Without a handle, instance codes fail at once; kGetParameterDisplay, being a text
            // code, answers null.
            if (!instance)
                return answersWithText(code) ? kNullResult : kFailResult;
            return dispatchInstance(code, input, static_cast<CFFGLPlugin*>(instance));
        }
        switch (code) {
        case kGetInfo: return fromPointer(pluginDefinition().info);
        case kGetExtendedInfo: return fromPointer(pluginDefinition().extendedInfo);
        // Fails when the factory cannot produce the prototype.
        case kInitialiseV2: return ensurePrototype() ? kSuccessResult : kFailResult;
        // Text pointers handed out from the prototype's declarations become invalid here; GL
        // instances are separate objects and stay alive.
        case kDeinitialise:
            delete prototype;
            prototype = nullptr;
            return kSuccessResult;
        case kGetNumParameters: {
            const CFFGLPlugin* plugin = ensurePrototype();
            return plugin ? fromUInt(plugin->numParameters()) : kFailResult;
        }
        case kGetParameterName: {
            const CFFGLPlugin* plugin = ensurePrototype();
            const ParamDeclaration* declaration = plugin ? plugin->parameter(input.UIntValue) : nullptr;
            return declaration ? fromPointer(declaration->name.c_str()) : kNullResult;
        }
        case kGetParameterDefault: return parameterDefault(input.UIntValue);
        case kGetPluginCaps: return pluginCaps(input.UIntValue);
        case kGetParameterType: {
            const CFFGLPlugin* plugin = ensurePrototype();
            const ParamDeclaration* declaration = plugin ? plugin->parameter(input.UIntValue) : nullptr;
            return declaration ? fromUInt(declaration->type) : kFailResult;
        }
        case kInstantiateGL: return instantiateGL(static_cast<const FFGLViewportStruct*>(input.PointerValue));
        // Unlike most metadata codes here, element counts use the host's instance when one is
        // given.
        case kGetNumParameterElements: return elementCount(instance, input.UIntValue);
        case kGetParameterUsage: {
            const CFFGLPlugin* plugin = ensurePrototype();
            const ParamDeclaration* declaration = plugin ? plugin->parameter(input.UIntValue) : nullptr;
            return declaration ? fromUInt(declaration->usage) : kFailResult;
        }
        case kGetPluginShortName: return kNullResult;
        case kGetParameterElementName:
            return elementName(instance, static_cast<const GetParameterElementNameStruct*>(input.PointerValue));
        case kGetParameterElementValue:
            return elementValue(instance, static_cast<const GetParameterElementValueStruct*>(input.PointerValue));
        case kGetRange: return getRange(static_cast<GetRangeStruct*>(input.PointerValue));
        // No thumbnail is offered: the sizes are zeroed when a request is present, then the call
        // fails.
        case kGetThumbnail: {
            auto* request = static_cast<GetThumbnailStruct*>(input.PointerValue);
            if (request) {
                request->width = 0;
                request->height = 0;
            }
            return kFailResult;
        }
        case kGetNumFileParameterExtensions: return fileExtensionCount(input.UIntValue);
        case kGetFileParameterExtension:
            return fileExtension(static_cast<const GetFileParameterExtensionStruct*>(input.PointerValue));
        // Every known parameter is reported as visible; unknown numbers fail.
        case kGetParameterVisibility: {
            const CFFGLPlugin* plugin = instanceOrPrototype(instance);
            return plugin && plugin->parameter(input.UIntValue) ? fromUInt(1) : kFailResult;
        }
        case kGetNumElementSeparators: return fromUInt(0);
        case kGetSeparatorElementIndex: return kFailResult;
        case kEnablePluginCap: return kFailResult;
        case kGetParameterGroup: {
            const auto* request = static_cast<const GetStringStruct*>(input.PointerValue);
            // Checked here as well, so an empty buffer fails before any prototype is created.
            if (!request || request->stringBuffer.maxToWrite == 0)
                return kFailResult;
            const CFFGLPlugin* plugin = ensurePrototype();
            if (!plugin)
                return kFailResult;
            const ParamDeclaration* declaration = plugin->parameter(request->parameterNumber);
            // An unknown parameter copies the empty group, which writes nothing and still
            // succeeds.
            return copyIntoHostBuffer(declaration ? declaration->group : std::string(), request);
        }
        default: return kFailResult;  // obsolete CPU-era codes and codes never assigned
        }
    } catch (...) {
        // The same split as for a missing handle: text codes answer null, all others kFail.
        return answersWithText(code) ? kNullResult : kFailResult;
    }
}

} // namespace ffgl
