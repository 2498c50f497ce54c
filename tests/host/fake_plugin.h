// A small scripted FFGL plug-in that lets the host library be tested without the real effect. It answers every
// code the way the ABI allows a plug-in to (value answers with garbage in the upper half, group names without a
// terminator, failed instantiation as the pointer value FF_FAIL) and keeps what it was told where tests can
// look. Built twice: as a loadable file (with fake_plugin_exports.cpp) and linked into test executables.
#pragma once

#include "ffgl/abi.h"

#include <functional>
#include <string>
#include <vector>

namespace fake {

FFMixed FFGL_CALL plugMain(FFUInt32 code, FFMixed input, FFInstanceID instance);
void FFGL_CALL setLogCallback(PFNLog callback);

constexpr char kId[] = "Fk01";
constexpr char kName[] = "Fake Sixteen Chr";  // exactly 16 characters: the ABI field gets no terminator
constexpr FFUInt32 kVersionMajor = 3;
constexpr FFUInt32 kVersionMinor = 7;
constexpr char kDescription[] = "A scripted plug-in for host tests";
constexpr char kAbout[] = "ffglhost test double";
constexpr char kShortName[] = "Fake";
constexpr FFUInt32 kInputs = 2;  // a mixer
// Every value-type answer carries this in its upper half, as the SDK's uninitialised FFMixed would.
constexpr FFUInt32 kAnswerUpperHalf = 0xDEADBEEFu;

enum Parameter : FFUInt32 { kGain, kMode, kSpectrum, kCaption, kClip, kParameterCount };
constexpr FFUInt32 kSpectrumBins = 8;
constexpr float kModeValues[] = {0.0f, 10.0f, 20.0f};  // option values that are not their positions
constexpr FFUInt32 kThumbnailPixels[] = {0xFF0000FFu, 0x00FF00FFu};  // 2 × 1, 0xRRGGBBAA

struct RecordedTexture {
    bool present = false;
    FFGLTextureStruct texture{};
};

// What one instance was told. An FFInstanceID from this plug-in points at one of these.
struct Instance {
    FFGLViewportStruct viewport{};
    float values[kParameterCount] = {1.5f, 10.0f, 0.0f, 0.0f, 0.0f};
    std::string caption = "hello";
    std::string clip;
    float spectrum[kSpectrumBins] = {};
    uint64_t pendingEvents[kParameterCount] = {};
    SetBeatinfoStruct beat{120.0f, 0.0f};
    std::string hostName;
    std::string hostVersion;
    FFUInt32 sampleRate = 0;
    double time = 0.0;
    int connects = 0;
    int disconnects = 0;
    int frames = 0;
    FFUInt32 lastHostFbo = 0;
    std::vector<RecordedTexture> lastInputs;
    char display[32] = {};
};

struct Observations {
    int liveInstances = 0;
    FFUInt32 lastValueInputUpperHalf = 0;  // the upper half of the last value-type input
    // Runs inside FF_PROCESS_OPENGL, so a test can look at the GL state a host call arrives with.
    std::function<void(const ProcessOpenGLStruct&)> onProcess;
};
Observations& observations();

}  // namespace fake
