/*
 * Supplies the base class's default for each virtual host operation. GL setup and teardown,
 * connect, disconnect and resize succeed. Parameter setters and processOpenGL answer kFail, and
 * getters return zero or empty text. The notification calls only store what the host sent, and a
 * derived plug-in overrides what it supports.
 */
#include "ffgl/plugin.h"

#include <cstring>

namespace ffgl {

CFFGLPlugin::~CFFGLPlugin() = default;

FFUInt32 CFFGLPlugin::initGL(const FFGLViewportStruct&) { return kSuccess; }
FFUInt32 CFFGLPlugin::deInitGL() { return kSuccess; }
const char* CFFGLPlugin::getParameterDisplay(FFUInt32) { return ""; }
FFUInt32 CFFGLPlugin::setFloatParameter(FFUInt32, float) { return kFail; }
FFUInt32 CFFGLPlugin::setTextParameter(FFUInt32, const char*) { return kFail; }
float CFFGLPlugin::getFloatParameter(FFUInt32) { return 0.0f; }
const char* CFFGLPlugin::getTextParameter(FFUInt32) { return ""; }
FFUInt32 CFFGLPlugin::processOpenGL(const ProcessOpenGLStruct*) { return kFail; }
void CFFGLPlugin::setTime(double time) { hostTime_ = time; }

void CFFGLPlugin::setBeatInfo(float bpm, float barPhase)
{
    hostBpm = bpm;
    hostBarPhase = barPhase;
}

namespace {

// A host's texts are read no further than this, so an unterminated one cannot take the copy past
// its buffer; the same limit as text parameters.
constexpr size_t kMaxHostTextBytes = 4096;

void copyHostText(std::string& kept, const char* text)
{
    // A null text is kept as an empty string; otherwise at most 4096 bytes are copied, so a
    // 5000-byte name keeps only its first 4096.
    kept.assign(text ? text : "", text ? strnlen(text, kMaxHostTextBytes) : 0);
}

} // namespace

void CFFGLPlugin::setHostInfo(const char* name, const char* version)
{
    copyHostText(hostName_, name);
    copyHostText(hostVersion_, version);
}

void CFFGLPlugin::setSampleRate(FFUInt32 rate) { sampleRate_ = rate; }

// With maxInputs() 2, inputs 0 and 1 answer kInputInUse and input 2 answers kFail; with the
// default of zero every input fails.
FFUInt32 CFFGLPlugin::getInputStatus(FFUInt32 input) { return input < maxInputs() ? kInputInUse : kFail; }

FFUInt32 CFFGLPlugin::connect() { return kSuccess; }
FFUInt32 CFFGLPlugin::disconnect() { return kSuccess; }

FFUInt32 CFFGLPlugin::resize(const FFGLViewportStruct& viewport)
{
    resizedViewport_ = viewport;
    return kSuccess;
}

} // namespace ffgl
