// Loading, raw calls, identity and parameter metadata. Instance calls live in plugin_instance_calls.cpp.
#include "ffglhost/plugin_library.h"

#include "ffglhost/plugin_crash.h"

#include <cstring>
#include <utility>

namespace ffglhost {

namespace {

// Turns the data pointer that symbol lookup returns into a function pointer by copying its bytes
// instead of casting between object and function pointers. The static_assert stops the build on a
// platform where the two kinds of pointer differ in size.
template <typename Function>
Function functionFrom(void* address) {
    Function function = nullptr;
    static_assert(sizeof function == sizeof address, "function and data pointers differ in size");
    std::memcpy(&function, &address, sizeof function);
    return function;
}

// Fixed-size ABI fields are filled to the end without a terminator when the text is as long as the field.
std::string fixedField(const char* field, size_t size) {
    size_t length = 0;
    while (length < size && field[length] != '\0') ++length;
    return std::string(field, length);
}

}  // namespace

// The object owns the loaded library, so plugMain_ and setLogCallback_ keep pointing into loaded
// code for as long as this object lives.
PluginLibrary::PluginLibrary(SharedLibrary library, std::string source, FF_Main_FuncPtr plugMain,
                             FF_SetLogCallback_FuncPtr setLogCallback)
    : library_(std::move(library)), source_(std::move(source)), plugMain_(plugMain), setLogCallback_(setLogCallback) {}

// Only the load runs inside the guard, which names the file. The symbol lookups after the inner
// scope run outside it.
std::unique_ptr<PluginLibrary> PluginLibrary::open(const std::string& path, std::string& error) {
    std::string why;
    SharedLibrary library;
    {
        // The loader runs the plug-in's own constructors.
        const InPluginCode inPlugin(path);
        library = SharedLibrary::open(path, why);
    }
    // The loader's reason is prefixed with the path, so `error` reads as "cannot load '<path>':
    // <reason>".
    if (!library.isLoaded()) {
        error = "cannot load '" + path + "': " + why;
        return nullptr;
    }
    // plugMain is the only export required. Without it nothing is returned and `library` unloads
    // the file as it goes out of scope.
    auto plugMain = functionFrom<FF_Main_FuncPtr>(library.symbol("plugMain"));
    if (!plugMain) {
        error = "'" + path + "' is not an FFGL plug-in: it exports no plugMain";
        return nullptr;
    }
    // A missing SetLogCallback is not an error: the null pointer is kept, and setLogCallback()
    // then returns false.
    auto setLogCallback = functionFrom<FF_SetLogCallback_FuncPtr>(library.symbol("SetLogCallback"));
    // The path becomes source_, the name used for this plug-in when its code crashes.
    return std::unique_ptr<PluginLibrary>(new PluginLibrary(std::move(library), path, plugMain, setLogCallback));
}

std::unique_ptr<PluginLibrary> PluginLibrary::fromEntryPoints(FF_Main_FuncPtr plugMain,
                                                              FF_SetLogCallback_FuncPtr setLogCallback) {
    // A null entry point gives null with no reason, since there is no `error` to fill. The empty
    // SharedLibrary stored for a built-in plug-in has nothing to unload.
    if (!plugMain) return nullptr;
    return std::unique_ptr<PluginLibrary>(new PluginLibrary(SharedLibrary(), "built-in", plugMain, setLogCallback));
}

// Every other plug-in call in this file goes through here, so each one runs inside a guard that
// names source_.
FFMixed PluginLibrary::call(FFUInt32 code, FFMixed input, FFInstanceID instance) const {
    const InPluginCode inPlugin(source_);
    return plugMain_(code, input, instance);
}

// The value goes in through mixedFromUInt together with upperHalf_. upperHalf_ is
// kDefaultUpperHalfNoise unless setValueInputUpperHalf changed it.
FFMixed PluginLibrary::callValue(FFUInt32 code, FFUInt32 value, FFInstanceID instance) const {
    return call(code, mixedFromUInt(value, upperHalf_), instance);
}

// Used for calls whose only answer is a result code. The code is read from UIntValue and returned
// unchanged.
FFUInt32 PluginLibrary::resultOf(FFUInt32 code, FFMixed input, FFInstanceID instance) const {
    return call(code, input, instance).UIntValue;
}

// SetLogCallback is plug-in code too, so it runs inside the same guard as plugMain calls.
bool PluginLibrary::setLogCallback(PFNLog callback) const {
    if (!setLogCallback_) return false;
    const InPluginCode inPlugin(source_);
    setLogCallback_(callback);
    return true;
}

// --- identity and library lifecycle ---

const PluginInfoStruct* PluginLibrary::info() const {
    // An answer that isNullOrFail reports becomes nullptr, so callers test one thing before
    // dereferencing.
    const FFMixed answer = callValue(ffgl::kGetInfo, 0);
    return isNullOrFail(answer) ? nullptr : static_cast<const PluginInfoStruct*>(answer.PointerValue);
}

const PluginExtendedInfoStruct* PluginLibrary::extendedInfo() const {
    const FFMixed answer = callValue(ffgl::kGetExtendedInfo, 0);
    return isNullOrFail(answer) ? nullptr : static_cast<const PluginExtendedInfoStruct*>(answer.PointerValue);
}

// Returns nullopt only when basic info is missing. Extended info is optional: without it
// hasExtendedInfo stays false and the version fields stay 0.
std::optional<PluginIdentity> PluginLibrary::identity() const {
    const PluginInfoStruct* basic = info();
    if (!basic) return std::nullopt;
    PluginIdentity identity;
    // sizeof on the array fields gives their fixed widths, so a 4-byte ID with no terminator is
    // still read as exactly 4 characters.
    identity.id = fixedField(basic->PluginUniqueID, sizeof basic->PluginUniqueID);
    identity.name = fixedField(basic->PluginName, sizeof basic->PluginName);
    identity.type = basic->PluginType;
    identity.apiMajor = basic->APIMajorVersion;
    identity.apiMinor = basic->APIMinorVersion;
    if (const PluginExtendedInfoStruct* extended = extendedInfo()) {
        identity.hasExtendedInfo = true;
        identity.versionMajor = extended->PluginMajorVersion;
        identity.versionMinor = extended->PluginMinorVersion;
        // Null Description or About pointers become empty strings instead of being read.
        identity.description = extended->Description ? extended->Description : "";
        identity.about = extended->About ? extended->About : "";
    }
    return identity;
}

FFUInt32 PluginLibrary::initialise() const { return callValue(ffgl::kInitialiseV2, 0).UIntValue; }

FFUInt32 PluginLibrary::deinitialise() const { return callValue(ffgl::kDeinitialise, 0).UIntValue; }

FFUInt32 PluginLibrary::pluginCaps(FFUInt32 capability) const {
    return callValue(ffgl::kGetPluginCaps, capability).UIntValue;
}

std::optional<std::string> PluginLibrary::shortName() const {
    return textFrom(callValue(ffgl::kGetPluginShortName, 0));
}

FFUInt32 PluginLibrary::thumbnail(GetThumbnailStruct& query) const {
    return resultOf(ffgl::kGetThumbnail, mixedFromPointer(&query));
}

// Makes two calls. The first, with a zeroed query whose pixel buffer is null, asks only for the
// size. The second fills a buffer of that size.
std::optional<Thumbnail> PluginLibrary::thumbnail() const {
    GetThumbnailStruct query{};
    if (thumbnail(query) != ffgl::kSuccess) return std::nullopt;
    Thumbnail result;
    result.width = query.width;
    result.height = query.height;
    // The product is taken in size_t. For example, a 64 by 48 thumbnail gets 3072 zeroed words
    // before the plug-in writes.
    result.pixels.assign(size_t(query.width) * query.height, 0u);
    query.rgbaPixelBuffer = result.pixels.data();
    // The second call must succeed and report the same size as the first, otherwise the pixels
    // might not match the buffer that was allocated.
    if (thumbnail(query) != ffgl::kSuccess || query.width != result.width || query.height != result.height)
        return std::nullopt;
    return result;
}

// --- parameter metadata ---

std::optional<FFUInt32> PluginLibrary::numParameters() const {
    const FFMixed answer = callValue(ffgl::kGetNumParameters, 0);
    // Only FF_FAIL is rejected. Any other value, 0 included, is taken as the count.
    if (isFail(answer)) return std::nullopt;
    return answer.UIntValue;
}

std::optional<std::string> PluginLibrary::parameterName(FFUInt32 index) const {
    return textFrom(callValue(ffgl::kGetParameterName, index));
}

std::optional<FFUInt32> PluginLibrary::parameterType(FFUInt32 index) const {
    const FFMixed answer = callValue(ffgl::kGetParameterType, index);
    if (isFail(answer)) return std::nullopt;
    return answer.UIntValue;
}

std::optional<float> PluginLibrary::parameterDefaultFloat(FFUInt32 index) const {
    const FFMixed answer = callValue(ffgl::kGetParameterDefault, index);
    if (isFail(answer)) return std::nullopt;
    // The answer carries the float's bits in UIntValue, and bitsToFloat reinterprets them without
    // any numeric conversion.
    return bitsToFloat(answer.UIntValue);
}

std::optional<std::string> PluginLibrary::parameterDefaultText(FFUInt32 index) const {
    // This uses the same function code as parameterDefaultFloat and differs only in decoding, so
    // the caller chooses by the parameter's type.
    return textFrom(callValue(ffgl::kGetParameterDefault, index));
}

// Only parameterNumber is filled in before the call. The plug-in writes `range`, which is returned
// only when the call answers kSuccess.
std::optional<RangeStruct> PluginLibrary::parameterRange(FFUInt32 index) const {
    GetRangeStruct query{};
    query.parameterNumber = index;
    if (resultOf(ffgl::kGetRange, mixedFromPointer(&query)) != ffgl::kSuccess) return std::nullopt;
    return query.range;
}

std::optional<FFUInt32> PluginLibrary::parameterUsage(FFUInt32 index) const {
    const FFMixed answer = callValue(ffgl::kGetParameterUsage, index);
    if (isFail(answer)) return std::nullopt;
    return answer.UIntValue;
}

std::optional<std::string> PluginLibrary::stringIntoBuffer(FFUInt32 code, FFUInt32 index, FFUInt32 bufferSize,
                                                           FFInstanceID instance) const {
    // Exactly bufferSize bytes and no spare terminator byte, so a plug-in that writes past maxToWrite is caught
    // by the address sanitizer instead of landing in slack.
    std::vector<char> buffer(bufferSize, '\0');
    // The buffer starts zeroed, so bytes the plug-in leaves alone act as terminators. fixedField
    // then stops at the first NUL or at bufferSize, whichever comes first.
    GetStringStruct query{};
    query.parameterNumber = index;
    query.stringBuffer.address = buffer.data();
    query.stringBuffer.maxToWrite = bufferSize;
    // Any result other than kSuccess, FF_FAIL included, gives nullopt, and the buffer is then
    // ignored.
    if (resultOf(code, mixedFromPointer(&query), instance) != ffgl::kSuccess) return std::nullopt;
    return fixedField(buffer.data(), buffer.size());
}

std::optional<std::string> PluginLibrary::parameterGroup(FFUInt32 index, FFUInt32 bufferSize) const {
    // Group names are asked of the prototype, with no instance.
    return stringIntoBuffer(ffgl::kGetParameterGroup, index, bufferSize, nullptr);
}

std::optional<FFUInt32> PluginLibrary::numParameterElements(FFUInt32 index, FFInstanceID instance) const {
    const FFMixed answer = callValue(ffgl::kGetNumParameterElements, index, instance);
    if (isFail(answer)) return std::nullopt;
    return answer.UIntValue;
}

std::optional<std::string> PluginLibrary::parameterElementName(FFUInt32 index, FFUInt32 element,
                                                               FFInstanceID instance) const {
    // The struct is set up as {index, element} and read by the plug-in during the call. Its
    // address is passed, so it must outlive the call, which it does as a local.
    GetParameterElementNameStruct query{index, element};
    return textFrom(call(ffgl::kGetParameterElementName, mixedFromPointer(&query), instance));
}

std::optional<float> PluginLibrary::parameterElementValue(FFUInt32 index, FFUInt32 element,
                                                          FFInstanceID instance) const {
    GetParameterElementValueStruct query{index, element};
    // As with parameter defaults, the float arrives as bits in UIntValue and FF_FAIL is checked
    // first.
    const FFMixed answer = call(ffgl::kGetParameterElementValue, mixedFromPointer(&query), instance);
    if (isFail(answer)) return std::nullopt;
    return bitsToFloat(answer.UIntValue);
}

std::optional<FFUInt32> PluginLibrary::parameterVisibility(FFUInt32 index, FFInstanceID instance) const {
    const FFMixed answer = callValue(ffgl::kGetParameterVisibility, index, instance);
    if (isFail(answer)) return std::nullopt;
    return answer.UIntValue;
}

// Returns UIntValue unchanged, with no FF_FAIL check, as the other count calls without an optional
// do.
FFUInt32 PluginLibrary::numFileExtensions(FFUInt32 index) const {
    return callValue(ffgl::kGetNumFileParameterExtensions, index).UIntValue;
}

std::optional<std::string> PluginLibrary::fileExtension(FFUInt32 index, FFUInt32 extension) const {
    GetFileParameterExtensionStruct query{index, extension};
    // This call names no instance, so the prototype answers.
    return textFrom(call(ffgl::kGetFileParameterExtension, mixedFromPointer(&query)));
}

FFUInt32 PluginLibrary::numElementSeparators(FFUInt32 index) const {
    return callValue(ffgl::kGetNumElementSeparators, index).UIntValue;
}

// The struct's address is passed and the raw result comes back unchanged.
FFUInt32 PluginLibrary::separatorElementIndex(FFUInt32 index, FFUInt32 separator) const {
    GetSeparatorElementIndexStruct query{index, separator};
    return resultOf(ffgl::kGetSeparatorElementIndex, mixedFromPointer(&query));
}

}  // namespace ffglhost
