// Drives an FFGL 2.x plug-in through its plugMain exactly as a host does: one typed call per function code.
//
// Decoding rules shared by every call:
//  - value-type answers are read from UIntValue only;
//  - an answer of FF_FAIL becomes std::nullopt where the call has a value to give back;
//  - text answers become std::nullopt when the plug-in returns null or the pointer value FF_FAIL;
//  - calls whose only answer is a result code return that code unchanged, so callers can tell FF_SUCCESS
//    from FF_FAIL from anything unexpected.
#pragma once

#include "ffgl/abi.h"
#include "ffglhost/mixed.h"
#include "ffglhost/shared_library.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ffglhost {

// The plug-in's identity, decoded from PluginInfoStruct and PluginExtendedInfoStruct.
struct PluginIdentity {
    std::string id;    // up to 4 characters; the field has no terminator
    std::string name;  // up to 16 characters; a 16-character name has no terminator
    FFUInt32 type = 0;
    FFUInt32 apiMajor = 0;
    FFUInt32 apiMinor = 0;
    bool hasExtendedInfo = false;
    FFUInt32 versionMajor = 0;
    FFUInt32 versionMinor = 0;
    std::string description;
    std::string about;
};

// Pixels are 0xRRGGBBAA words in native byte order, top-left first, row by row.
struct Thumbnail {
    FFUInt32 width = 0;
    FFUInt32 height = 0;
    std::vector<uint32_t> pixels;
};

// Room for group and display names; hosts pass a fixed buffer of about this size.
constexpr FFUInt32 kNameBufferSize = 256;

class PluginLibrary {
public:
    // Loads a plug-in file. Fails, with a one-line reason in `error`, when the file cannot be loaded or has no
    // plugMain export.
    static std::unique_ptr<PluginLibrary> open(const std::string& path, std::string& error);
    // Wraps a plug-in linked into this process; `setLogCallback` may be null.
    static std::unique_ptr<PluginLibrary> fromEntryPoints(FF_Main_FuncPtr plugMain,
                                                          FF_SetLogCallback_FuncPtr setLogCallback = nullptr);

    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

    // --- raw access ---
    FFMixed call(FFUInt32 code, FFMixed input, FFInstanceID instance = nullptr) const;
    // What value-type inputs carry in their unused upper half (see kDefaultUpperHalfNoise).
    void setValueInputUpperHalf(FFUInt32 pattern) { upperHalf_ = pattern; }
    bool hasSetLogCallback() const { return setLogCallback_ != nullptr; }
    // False when the plug-in does not export SetLogCallback.
    bool setLogCallback(PFNLog callback) const;

    // --- identity and library lifecycle ---
    const PluginInfoStruct* info() const;
    const PluginExtendedInfoStruct* extendedInfo() const;
    std::optional<PluginIdentity> identity() const;
    FFUInt32 initialise() const;
    FFUInt32 deinitialise() const;
    FFUInt32 pluginCaps(FFUInt32 capability) const;
    std::optional<std::string> shortName() const;
    // The raw call: the plug-in fills `query` (null rgbaPixelBuffer asks for the size only).
    FFUInt32 thumbnail(GetThumbnailStruct& query) const;
    // Size query, then the pixels; nullopt when the plug-in has no thumbnail.
    std::optional<Thumbnail> thumbnail() const;

    // --- parameter metadata (answered by the plug-in's prototype unless an instance is named) ---
    std::optional<FFUInt32> numParameters() const;
    std::optional<std::string> parameterName(FFUInt32 index) const;
    std::optional<FFUInt32> parameterType(FFUInt32 index) const;
    std::optional<float> parameterDefaultFloat(FFUInt32 index) const;
    std::optional<std::string> parameterDefaultText(FFUInt32 index) const;
    std::optional<RangeStruct> parameterRange(FFUInt32 index) const;
    std::optional<FFUInt32> parameterUsage(FFUInt32 index) const;
    // The plug-in writes no terminator, so the buffer is zeroed first; "" means no group.
    std::optional<std::string> parameterGroup(FFUInt32 index, FFUInt32 bufferSize = kNameBufferSize) const;
    std::optional<FFUInt32> numParameterElements(FFUInt32 index, FFInstanceID instance = nullptr) const;
    std::optional<std::string> parameterElementName(FFUInt32 index, FFUInt32 element,
                                                    FFInstanceID instance = nullptr) const;
    std::optional<float> parameterElementValue(FFUInt32 index, FFUInt32 element,
                                               FFInstanceID instance = nullptr) const;
    std::optional<FFUInt32> parameterVisibility(FFUInt32 index, FFInstanceID instance = nullptr) const;
    FFUInt32 numFileExtensions(FFUInt32 index) const;
    std::optional<std::string> fileExtension(FFUInt32 index, FFUInt32 extension) const;
    FFUInt32 numElementSeparators(FFUInt32 index) const;
    FFUInt32 separatorElementIndex(FFUInt32 index, FFUInt32 separator) const;

    // --- instances ---
    // nullopt when the plug-in answers FF_FAIL (as the pointer value 0xFFFFFFFF) or null.
    std::optional<FFInstanceID> instantiateGL(const FFGLViewportStruct& viewport) const;
    FFUInt32 deinstantiateGL(FFInstanceID instance) const;
    FFUInt32 processOpenGL(FFInstanceID instance, ProcessOpenGLStruct& frame) const;
    // Builds the frame record from an array of input pointers (entries may be null).
    FFUInt32 processOpenGL(FFInstanceID instance, const std::vector<FFGLTextureStruct*>& inputs,
                           FFUInt32 hostFbo) const;
    FFUInt32 inputStatus(FFInstanceID instance, FFUInt32 input) const;
    FFUInt32 enablePluginCap(FFInstanceID instance, FFUInt32 capability) const;
    FFUInt32 connect(FFInstanceID instance) const;
    FFUInt32 disconnect(FFInstanceID instance) const;
    FFUInt32 resize(FFInstanceID instance, const FFGLViewportStruct& viewport) const;

    // --- instance parameters ---
    FFUInt32 setFloatParameter(FFInstanceID instance, FFUInt32 index, float value) const;
    std::optional<float> floatParameter(FFInstanceID instance, FFUInt32 index) const;
    FFUInt32 setTextParameter(FFInstanceID instance, FFUInt32 index, const char* text) const;
    std::optional<std::string> textParameter(FFInstanceID instance, FFUInt32 index) const;
    std::optional<std::string> parameterDisplay(FFInstanceID instance, FFUInt32 index) const;
    std::optional<std::string> parameterDisplayName(FFInstanceID instance, FFUInt32 index,
                                                    FFUInt32 bufferSize = kNameBufferSize) const;
    FFUInt32 setParameterElementValue(FFInstanceID instance, FFUInt32 index, FFUInt32 element, float value) const;
    // With a null `events` array the plug-in reports how many parameters have pending events.
    FFUInt32 parameterEvents(FFInstanceID instance, GetParamEventsStruct& query) const;
    std::optional<FFUInt32> pendingParameterEventCount(FFInstanceID instance) const;
    // Collects at most `capacity` events; nullopt on FF_FAIL or when the plug-in claims more than fit.
    std::optional<std::vector<ParamEventStruct>> takeParameterEvents(FFInstanceID instance, FFUInt32 capacity) const;

    // --- host information ---
    FFUInt32 setBeatInfo(FFInstanceID instance, float bpm, float barPhase) const;
    FFUInt32 setHostInfo(FFInstanceID instance, const char* name, const char* version) const;
    FFUInt32 setSampleRate(FFInstanceID instance, FFUInt32 samplesPerSecond) const;
    FFUInt32 setTime(FFInstanceID instance, double seconds) const;

private:
    PluginLibrary(SharedLibrary library, std::string source, FF_Main_FuncPtr plugMain,
                  FF_SetLogCallback_FuncPtr setLogCallback);

    FFMixed callValue(FFUInt32 code, FFUInt32 value, FFInstanceID instance = nullptr) const;
    FFUInt32 resultOf(FFUInt32 code, FFMixed input, FFInstanceID instance = nullptr) const;
    std::optional<std::string> stringIntoBuffer(FFUInt32 code, FFUInt32 index, FFUInt32 bufferSize,
                                                FFInstanceID instance) const;

    SharedLibrary library_;  // empty for a plug-in linked into this process
    std::string source_;     // the file, named when the plug-in crashes
    FF_Main_FuncPtr plugMain_ = nullptr;
    FF_SetLogCallback_FuncPtr setLogCallback_ = nullptr;
    FFUInt32 upperHalf_ = kDefaultUpperHalfNoise;
};

}  // namespace ffglhost
