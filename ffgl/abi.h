// FFGL 2.x binary interface: the types, codes and records that cross plugMain.
// Every layout here is what hosts compile against, byte for byte; the static_asserts below pin them.
#pragma once

#include <cstddef>
#include <cstdint>

#ifdef _WIN32
// On 32-bit Windows, stdcall decides who pops the arguments; x64 compilers ignore it, so there it
// changes nothing.
#define FFGL_CALL __stdcall
// extern "C" keeps the exported name unmangled, so a host can look up the entry point by its plain
// name.
#define FFGL_EXPORT extern "C" __declspec(dllexport)
#else
#define FFGL_CALL
// Default visibility keeps the entry point exported even when the build hides symbols by default.
#define FFGL_EXPORT extern "C" __attribute__((visibility("default")))
#endif

extern "C" {

// Codes, counts, flags and float bit patterns all cross the boundary as 32-bit unsigned values.
typedef uint32_t FFUInt32;
// An opaque handle; dispatch casts it straight to the plugin instance pointer it handed out.
typedef void* FFInstanceID;

// Must stay a plain C union: a constructor would make MSVC return it through a hidden pointer.
typedef union FFMixed {
    // UIntValue shares the first four bytes with PointerValue, so writing it alone leaves the
    // other four bytes as they were; floats travel here as their bit pattern.
    FFUInt32 UIntValue;
    void* PointerValue;
} FFMixed;

// The single entry point takes a function code, an argument that is either a number or a pointer,
// and the instance handle, and returns the same union by value.
typedef FFMixed(FFGL_CALL* FF_Main_FuncPtr)(FFUInt32 functionCode, FFMixed inputValue, FFInstanceID instance);
// The message parameter is a non-const char pointer in this signature.
typedef void(FFGL_CALL* PFNLog)(char* message);
typedef void(FFGL_CALL* FF_SetLogCallback_FuncPtr)(PFNLog callback);

// 32 bytes with 4-byte alignment: two version words, the 4-char ID at offset 8, the 16-char name
// at offset 12 and the type at offset 28, with no padding anywhere.
typedef struct PluginInfoStruct {
    FFUInt32 APIMajorVersion;
    FFUInt32 APIMinorVersion;
    char PluginUniqueID[4];
    char PluginName[16];
    FFUInt32 PluginType;
} PluginInfoStruct;

// The two 32-bit versions pack into the first 8 bytes, but the size field at 24 is followed by 4
// bytes of padding before the 8-aligned pointer at 32.
typedef struct PluginExtendedInfoStruct {
    FFUInt32 PluginMajorVersion;
    FFUInt32 PluginMinorVersion;
    const char* Description;
    const char* About;
    FFUInt32 FreeFrameExtendedDataSize;
    void* FreeFrameExtendedDataBlock;
} PluginExtendedInfoStruct;

// Four 32-bit words with no padding; instantiateGL and kResize pass it on as the host sent it.
typedef struct FFGLViewportStruct {
    FFUInt32 x;
    FFUInt32 y;
    FFUInt32 width;
    FFUInt32 height;
} FFGLViewportStruct;

// Five packed 32-bit words, 20 bytes; Handle sits at offset 16.
typedef struct FFGLTextureStruct {
    FFUInt32 Width;
    FFUInt32 Height;
    FFUInt32 HardwareWidth;
    FFUInt32 HardwareHeight;
    FFUInt32 Handle;
} FFGLTextureStruct;

// numInputTextures is followed by 4 bytes of padding so the pointer array starts at 8; HostFBO at
// 16 leaves another 4 bytes of tail padding within the 24-byte size.
typedef struct ProcessOpenGLStruct {
    FFUInt32 numInputTextures;
    FFGLTextureStruct** inputTextures;
    FFUInt32 HostFBO;
} ProcessOpenGLStruct;

// The value sits at offset 8, after padding, because FFMixed is 8-aligned; dispatch reads a string
// pointer from it for text parameters and float bits from UIntValue for all others.
typedef struct SetParameterStruct {
    FFUInt32 ParameterNumber;
    FFMixed NewParameterValue;
} SetParameterStruct;

// dispatch checks ElementNumber against the declaration's element count before indexing.
typedef struct GetParameterElementNameStruct {
    FFUInt32 ParameterNumber;
    FFUInt32 ElementNumber;
} GetParameterElementNameStruct;

typedef struct GetParameterElementValueStruct {
    FFUInt32 ParameterNumber;
    FFUInt32 ElementNumber;
} GetParameterElementValueStruct;

// ElementNumber at 4, then the 8-aligned value at 8, for 16 bytes in all.
typedef struct SetParameterElementValueStruct {
    FFUInt32 ParameterNumber;
    FFUInt32 ElementNumber;
    FFMixed NewParameterValue;
} SetParameterElementValueStruct;

typedef struct RangeStruct {
    float min;
    float max;
} RangeStruct;

// All members are 4 bytes wide, so range follows at offset 4 with no padding; the plugin writes
// min and max back into it.
typedef struct GetRangeStruct {
    FFUInt32 parameterNumber;
    RangeStruct range;
} GetRangeStruct;

// address at 0 and maxToWrite at 8 after padding; dispatch copies at most maxToWrite bytes to
// address.
typedef struct StringBufferStruct {
    char* address;
    FFUInt32 maxToWrite;
} StringBufferStruct;

// The parameter number is padded out to 8 bytes, so the nested buffer stays 8-aligned.
typedef struct GetStringStruct {
    FFUInt32 parameterNumber;
    StringBufferStruct stringBuffer;
} GetStringStruct;

// dispatch only zeroes width and height here and then declines the request.
typedef struct GetThumbnailStruct {
    FFUInt32 width;
    FFUInt32 height;
    void* rgbaPixelBuffer;
} GetThumbnailStruct;

// eventFlags is a 64-bit mask of kEvent bits, placed at offset 8 after padding.
typedef struct ParamEventStruct {
    FFUInt32 ParameterNumber;
    uint64_t eventFlags;
} ParamEventStruct;

typedef struct GetParamEventsStruct {
    FFUInt32 numEvents;
    ParamEventStruct* events;
} GetParamEventsStruct;

// Two floats, 8 bytes, passed on to setBeatInfo as received.
typedef struct SetBeatinfoStruct {
    float bpm;
    float barPhase;
} SetBeatinfoStruct;

// Two string pointers, 16 bytes, both passed on to setHostInfo.
typedef struct SetHostinfoStruct {
    const char* name;
    const char* version;
} SetHostinfoStruct;

// A pair of 32-bit numbers, 8 bytes; dispatch bounds ExtensionNumber by the declaration's
// extension list.
typedef struct GetFileParameterExtensionStruct {
    FFUInt32 ParameterNumber;
    FFUInt32 ExtensionNumber;
} GetFileParameterExtensionStruct;

typedef struct GetSeparatorElementIndexStruct {
    FFUInt32 ParameterNumber;
    FFUInt32 SeparatorIndex;
} GetSeparatorElementIndexStruct;

} // extern "C"

namespace ffgl {

// Success is 0 and failure is all ones; dispatch wraps both through fromUInt so the upper bytes
// are zero.
constexpr FFUInt32 kSuccess = 0;
constexpr FFUInt32 kFail = 0xFFFFFFFFu;

// Numbers missing from this list have no case in dispatch and are answered with kFail.
enum FunctionCode : FFUInt32 {
    kGetInfo = 0,
    kDeinitialise = 2,
    kGetNumParameters = 4,
    kGetParameterName = 5,
    kGetParameterDefault = 6,
    kGetParameterDisplay = 7,
    kSetParameter = 8,
    kGetParameter = 9,
    kGetPluginCaps = 10,
    kGetExtendedInfo = 13,
    kGetParameterType = 15,
    kGetInputStatus = 16,
    kProcessOpenGL = 17,
    kInstantiateGL = 18,
    kDeinstantiateGL = 19,
    kSetTime = 20,
    kConnect = 21,
    kDisconnect = 22,
    kResize = 23,
    kGetNumParameterElements = 31,
    kGetParameterUsage = 32,
    kGetPluginShortName = 33,
    kInitialiseV2 = 34,
    kGetParameterElementName = 35,
    kGetParameterElementValue = 36,
    kSetParameterElementValue = 37,
    kSetBeatInfo = 38,
    kSetHostInfo = 39,
    kSetSampleRate = 40,
    kGetRange = 41,
    kGetThumbnail = 42,
    kGetNumFileParameterExtensions = 43,
    kGetFileParameterExtension = 44,
    kGetParameterVisibility = 45,
    kGetParameterEvents = 46,
    kGetNumElementSeparators = 47,
    kGetSeparatorElementIndex = 48,
    kEnablePluginCap = 49,
    kGetParameterGroup = 50,
    kGetParameterDisplayName = 51,
};

// The info record declares the plugin with kEffect.
enum PluginType : FFUInt32 { kEffect = 0, kSource = 1, kMixer = 2 };

// Only these capabilities get their own answer in dispatch; any other number, top-left orientation
// included, gets 0.
enum Capability : FFUInt32 {
    kCapSetTime = 5,
    kCapMinimumInputFrames = 10,
    kCapMaximumInputFrames = 11,
    kCapTopLeftTextureOrientation = 16,
};

enum ParameterType : FFUInt32 {
    kTypeBoolean = 0,
    kTypeEvent = 1,
    kTypeRed = 2,
    kTypeGreen = 3,
    kTypeBlue = 4,
    kTypeStandard = 10,
    kTypeOption = 11,
    kTypeBuffer = 12,
    kTypeInteger = 13,
    kTypeFile = 14,
    kTypeText = 100,
    kTypeHue = 200,
    kTypeSaturation = 201,
    kTypeBrightness = 202,
    kTypeAlpha = 203,
};

// Returned per parameter through kGetParameterUsage.
enum ParameterUsage : FFUInt32 { kUsageStandard = 0, kUsageFFT = 1 };

// Single bits, OR-ed together into a ParamEventStruct's eventFlags.
constexpr uint64_t kEventVisibility = 0x01;
constexpr uint64_t kEventDisplayName = 0x02;
constexpr uint64_t kEventValue = 0x04;
constexpr uint64_t kEventElements = 0x08;

constexpr FFUInt32 kInputInUse = 1;

} // namespace ffgl

// Layouts measured on x86_64 Linux and Windows x64; hosts depend on every offset.
static_assert(sizeof(FFMixed) == 8 && alignof(FFMixed) == 8, "FFMixed");
// These checks cannot pass on a 32-bit target, where a pointer and therefore FFMixed are 4 bytes,
// so the build only succeeds for 64-bit layouts.
static_assert(offsetof(FFMixed, UIntValue) == 0 && offsetof(FFMixed, PointerValue) == 0, "FFMixed members");

static_assert(sizeof(PluginInfoStruct) == 32 && alignof(PluginInfoStruct) == 4, "PluginInfoStruct");
static_assert(offsetof(PluginInfoStruct, APIMajorVersion) == 0, "PluginInfoStruct");
static_assert(offsetof(PluginInfoStruct, APIMinorVersion) == 4, "PluginInfoStruct");
static_assert(offsetof(PluginInfoStruct, PluginUniqueID) == 8, "PluginInfoStruct");
static_assert(offsetof(PluginInfoStruct, PluginName) == 12, "PluginInfoStruct");
static_assert(offsetof(PluginInfoStruct, PluginType) == 28, "PluginInfoStruct");

// The 8-byte alignment comes from the two pointers.
static_assert(sizeof(PluginExtendedInfoStruct) == 40 && alignof(PluginExtendedInfoStruct) == 8, "ExtendedInfo");
static_assert(offsetof(PluginExtendedInfoStruct, PluginMajorVersion) == 0, "ExtendedInfo");
static_assert(offsetof(PluginExtendedInfoStruct, PluginMinorVersion) == 4, "ExtendedInfo");
static_assert(offsetof(PluginExtendedInfoStruct, Description) == 8, "ExtendedInfo");
static_assert(offsetof(PluginExtendedInfoStruct, About) == 16, "ExtendedInfo");
static_assert(offsetof(PluginExtendedInfoStruct, FreeFrameExtendedDataSize) == 24, "ExtendedInfo");
static_assert(offsetof(PluginExtendedInfoStruct, FreeFrameExtendedDataBlock) == 32, "ExtendedInfo");

static_assert(sizeof(FFGLViewportStruct) == 16 && alignof(FFGLViewportStruct) == 4, "Viewport");
static_assert(offsetof(FFGLViewportStruct, x) == 0 && offsetof(FFGLViewportStruct, y) == 4, "Viewport");
static_assert(offsetof(FFGLViewportStruct, width) == 8 && offsetof(FFGLViewportStruct, height) == 12, "Viewport");

static_assert(sizeof(FFGLTextureStruct) == 20 && alignof(FFGLTextureStruct) == 4, "Texture");
static_assert(offsetof(FFGLTextureStruct, Width) == 0 && offsetof(FFGLTextureStruct, Height) == 4, "Texture");
static_assert(offsetof(FFGLTextureStruct, HardwareWidth) == 8, "Texture");
static_assert(offsetof(FFGLTextureStruct, HardwareHeight) == 12, "Texture");
static_assert(offsetof(FFGLTextureStruct, Handle) == 16, "Texture");

// The size of 24 includes the tail padding after HostFBO.
static_assert(sizeof(ProcessOpenGLStruct) == 24 && alignof(ProcessOpenGLStruct) == 8, "ProcessOpenGL");
static_assert(offsetof(ProcessOpenGLStruct, numInputTextures) == 0, "ProcessOpenGL");
static_assert(offsetof(ProcessOpenGLStruct, inputTextures) == 8, "ProcessOpenGL");
static_assert(offsetof(ProcessOpenGLStruct, HostFBO) == 16, "ProcessOpenGL");

static_assert(sizeof(SetParameterStruct) == 16 && alignof(SetParameterStruct) == 8, "SetParameter");
static_assert(offsetof(SetParameterStruct, ParameterNumber) == 0, "SetParameter");
static_assert(offsetof(SetParameterStruct, NewParameterValue) == 8, "SetParameter");

static_assert(sizeof(GetParameterElementNameStruct) == 8 && alignof(GetParameterElementNameStruct) == 4, "ElemName");
static_assert(offsetof(GetParameterElementNameStruct, ElementNumber) == 4, "ElemName");
static_assert(sizeof(GetParameterElementValueStruct) == 8, "ElemValue");
static_assert(offsetof(GetParameterElementValueStruct, ElementNumber) == 4, "ElemValue");

static_assert(sizeof(SetParameterElementValueStruct) == 16 && alignof(SetParameterElementValueStruct) == 8, "SetElem");
static_assert(offsetof(SetParameterElementValueStruct, ElementNumber) == 4, "SetElem");
static_assert(offsetof(SetParameterElementValueStruct, NewParameterValue) == 8, "SetElem");

static_assert(sizeof(RangeStruct) == 8, "Range");
// 12 bytes: nesting the range adds no padding.
static_assert(sizeof(GetRangeStruct) == 12 && alignof(GetRangeStruct) == 4, "GetRange");
static_assert(offsetof(GetRangeStruct, range) == 4, "GetRange");
// So max lands at byte 8 of the outer record.
static_assert(offsetof(GetRangeStruct, range) + offsetof(RangeStruct, max) == 8, "GetRange");

static_assert(sizeof(StringBufferStruct) == 16 && alignof(StringBufferStruct) == 8, "StringBuffer");
static_assert(offsetof(StringBufferStruct, maxToWrite) == 8, "StringBuffer");
static_assert(sizeof(GetStringStruct) == 24 && alignof(GetStringStruct) == 8, "GetString");
static_assert(offsetof(GetStringStruct, stringBuffer) == 8, "GetString");
// So maxToWrite lands at byte 16 of the outer record.
static_assert(offsetof(GetStringStruct, stringBuffer) + offsetof(StringBufferStruct, maxToWrite) == 16, "GetString");

static_assert(sizeof(GetThumbnailStruct) == 16 && alignof(GetThumbnailStruct) == 8, "Thumbnail");
static_assert(offsetof(GetThumbnailStruct, height) == 4, "Thumbnail");
static_assert(offsetof(GetThumbnailStruct, rgbaPixelBuffer) == 8, "Thumbnail");

static_assert(sizeof(ParamEventStruct) == 16 && alignof(ParamEventStruct) == 8, "ParamEvent");
static_assert(offsetof(ParamEventStruct, eventFlags) == 8, "ParamEvent");
static_assert(sizeof(GetParamEventsStruct) == 16 && alignof(GetParamEventsStruct) == 8, "GetParamEvents");
static_assert(offsetof(GetParamEventsStruct, events) == 8, "GetParamEvents");

// Two 4-byte floats with barPhase right after bpm.
static_assert(sizeof(SetBeatinfoStruct) == 8 && offsetof(SetBeatinfoStruct, barPhase) == 4, "Beatinfo");
static_assert(sizeof(SetHostinfoStruct) == 16 && offsetof(SetHostinfoStruct, version) == 8, "Hostinfo");
static_assert(sizeof(GetFileParameterExtensionStruct) == 8, "FileExt");
static_assert(offsetof(GetFileParameterExtensionStruct, ExtensionNumber) == 4, "FileExt");
static_assert(sizeof(GetSeparatorElementIndexStruct) == 8, "Separator");
static_assert(offsetof(GetSeparatorElementIndexStruct, SeparatorIndex) == 4, "Separator");
