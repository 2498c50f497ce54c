/*
 * Hosts the plug-in in-process for tests. It creates a headless debug GL context, routes GL error
 * messages into a mutex-guarded count, initialises the plug-in through its linked entry points and
 * installs the manual clock. RendererView reads a live effect instance's canvases, programs,
 * timing fields and uniform values through member pointers formed in a derived class.
 * PaintInstance wraps one plug-in instance: it sets parameters row by row and advances the manual
 * clock before each processed frame, so every frame step is exact.
 */
#include "paint_host.h"

#include "gl_readback.h"
#include "manual_clock.h"

#include "ffglhost/host_frame.h"

#include <limits>
#include <mutex>

extern "C" FFMixed FFGL_CALL plugMain(FFUInt32 functionCode, FFMixed inputValue, FFInstanceID instanceID);
extern "C" void FFGL_CALL SetLogCallback(PFNLog callback);

namespace painttest {
namespace {

// GL 4.3 debug output, which the 4.1 loader does not carry.
constexpr GLenum kDebugOutput = 0x92E0;
constexpr GLenum kDebugOutputSynchronous = 0x8242;
constexpr GLenum kDebugTypeError = 0x824C;
using DebugCallback = void (*)(GLenum, GLenum, GLuint, GLenum, GLsizei, const GLchar*, const void*);
using DebugMessageCallback = void (*)(DebugCallback, const void*);

// Shared by the debug callback and the host's accessors; the mutex guards it because GL is allowed
// to call the callback from another thread.
std::mutex errorMutex;
uint64_t errorsSeen = 0;
std::string firstErrorText;

void onDebugMessage(GLenum, GLenum type, GLuint, GLenum, GLsizei, const GLchar* message, const void*) {
    // Only error-type messages count; performance and other notices are ignored.
    if (type != kDebugTypeError) return;
    std::lock_guard<std::mutex> lock(errorMutex);
    // The post-increment keeps the text of the first error only; later errors are just counted.
    if (errorsSeen++ == 0) firstErrorText = message ? message : "";
}

}  // namespace

std::unique_ptr<PaintHost> PaintHost::create(std::string& error) {
    std::unique_ptr<PaintHost> host(new PaintHost());
    ffglhost::ContextRequest request;
    request.debug = true;
    host->gl_ = ffglhost::HeadlessGL::create(request, error);
    if (!host->gl_) return nullptr;
    auto setCallback = reinterpret_cast<DebugMessageCallback>(ffglhost::HeadlessGL::resolve("glDebugMessageCallback"));
    glEnable(kDebugOutput);
    // Synchronous output makes the callback run inside the GL call that failed.
    glEnable(kDebugOutputSynchronous);
    setCallback(&onDebugMessage, nullptr);
    // Cleared once set-up is done, so only errors raised from here on are counted.
    host->clearErrors();

    host->plugin_ = ffglhost::PluginLibrary::fromEntryPoints(&plugMain, &SetLogCallback);
    if (!host->plugin_ || host->plugin_->initialise() != ffgl::kSuccess) {
        error = "the plug-in did not initialise";
        return nullptr;
    }
    // From the first range query on, values cross the boundary in parameter units, as with real hosts.
    if (!host->plugin_->parameterRange(morvanith::kFlowScale)) {
        error = "the plug-in answered no parameter range";
        return nullptr;
    }
    // Installed last; the destructor uninstalls it, even for a host that failed part way.
    ManualClock::install();
    return host;
}

PaintHost::~PaintHost() {
    ManualClock::uninstall();
    if (plugin_) plugin_->deinitialise();
}

uint64_t PaintHost::errorCount() const {
    std::lock_guard<std::mutex> lock(errorMutex);
    return errorsSeen;
}

std::string PaintHost::firstError() const {
    std::lock_guard<std::mutex> lock(errorMutex);
    return firstErrorText;
}

void PaintHost::clearErrors() {
    std::lock_guard<std::mutex> lock(errorMutex);
    errorsSeen = 0;
    firstErrorText.clear();
}

namespace {

// A derived class may name the renderer's protected members; the pointers it forms then apply to any
// Morvanith, which is how the tests read an instance the plug-in's own factory made.
struct Inspector : morvanith::Morvanith {
    static constexpr auto kCanvas = &Inspector::canvas;
    static constexpr auto kCurrentCanvas = &Inspector::currentCanvas;
    static constexpr auto kFlowProgram = &Inspector::flowProgram;
    static constexpr auto kLookProgram = &Inspector::lookProgram;
    static constexpr auto kFlowTime = &Inspector::flowTime;
    static constexpr auto kPulseLevel = &Inspector::pulseLevel;
    static constexpr auto kLastStyle = &Inspector::lastStyle;
};

}  // namespace

// The instance ID is the plug-in object's address: it is cast to the FFGL base first and then
// down, so a dynamic_cast to an object of another type yields null.
RendererView::RendererView(FFInstanceID instance)
    : effect_(dynamic_cast<morvanith::Morvanith*>(static_cast<ffgl::CFFGLPlugin*>(instance))) {}

// Every accessor applies a member pointer to effect_, so each one needs the instance to be a
// Morvanith.
const gpu::RenderTarget& RendererView::canvas(int index) const { return (effect_->*Inspector::kCanvas)[index]; }
int RendererView::currentCanvas() const { return effect_->*Inspector::kCurrentCanvas; }
GLuint RendererView::flowProgram() const { return (effect_->*Inspector::kFlowProgram).id; }
GLuint RendererView::lookProgram() const { return (effect_->*Inspector::kLookProgram).id; }
float RendererView::flowTime() const { return effect_->*Inspector::kFlowTime; }
float RendererView::pulseLevel() const { return effect_->*Inspector::kPulseLevel; }
int RendererView::lastStyle() const { return effect_->*Inspector::kLastStyle; }

FloatImage RendererView::currentPaint() const {
    // Reads whichever canvas the renderer marks as current, at that texture's own size.
    const gpu::Texture& texture = canvas(currentCanvas()).texture;
    return readTextureFloat(texture.id, texture.width, texture.height);
}

FlowUniforms RendererView::flowUniforms() const {
    const GLuint program = flowProgram();
    const auto srcP = uniformValue(program, "uSrcP");
    const auto flow = uniformValue(program, "uFlow");
    const auto move = uniformValue(program, "uMove");
    const auto paint = uniformValue(program, "uPaint");
    const auto misc = uniformValue(program, "uMisc");
    const auto res = uniformValue(program, "uRes");
    // The order follows FlowUniforms: four values each from uSrcP, uFlow, uMove and uPaint, then
    // two each from uMisc and uRes.
    return {srcP[0], srcP[1], srcP[2], srcP[3], flow[0], flow[1], flow[2], flow[3], move[0], move[1], move[2],
            move[3], paint[0], paint[1], paint[2], paint[3], misc[0], misc[1], res[0], res[1]};
}

LookUniforms RendererView::lookUniforms() const {
    const GLuint program = lookProgram();
    const auto srcP = uniformValue(program, "uSrcP");
    const auto look = uniformValue(program, "uLook");
    const auto res = uniformValue(program, "uRes");
    // Only the first three components of uLook are used.
    return {srcP[0], srcP[1], srcP[2], srcP[3], look[0], look[1], look[2], res[0], res[1]};
}

std::optional<PaintInstance> PaintInstance::create(const PaintHost& host, int width, int height) {
    auto instance = ffglhost::PluginInstance::instantiate(
        host.plugin(), FFGLViewportStruct{0, 0, FFUInt32(width), FFUInt32(height)});
    if (!instance) return std::nullopt;
    return PaintInstance(host.plugin(), std::move(*instance));
}

FFUInt32 PaintInstance::set(morvanith::Row row, float value) const {
    return plugin_->setFloatParameter(id(), FFUInt32(row), value);
}

float PaintInstance::get(morvanith::Row row) const {
    // A parameter the plug-in does not answer reads as NaN, so any equality check against it
    // fails.
    return plugin_->floatParameter(id(), FFUInt32(row)).value_or(std::numeric_limits<float>::quiet_NaN());
}

// Sets the reset row to 1 and then back to 0, so it is left low afterwards.
void PaintInstance::fireReset() const {
    set(morvanith::kReset, 1.0f);
    set(morvanith::kReset, 0.0f);
}

void PaintInstance::setLowAudio(float level) const {
    // Elements 1 to 11 of the spectrum parameter get the level; element 0 is left unchanged.
    constexpr FFUInt32 kSpectrumParameter = morvanith::kRowCount;  // "Audio FFT" follows the effect's rows
    for (FFUInt32 element = 1; element <= 11; ++element)
        plugin_->setParameterElementValue(id(), kSpectrumParameter, element, level);
}

FFUInt32 PaintInstance::frameAfter(double seconds, const ffglhost::InputTexture& input,
                                   const ffglhost::HostFramebuffer& target) const {
    // The clock moves before the frame is processed, so the plug-in sees a gap of exactly
    // `seconds`; 0 leaves the reading unchanged.
    ManualClock::advanceSeconds(seconds);
    return ffglhost::processFrame(*plugin_, id(), &input, target);
}

void PaintInstance::apply(const ParameterSet& parameters) const {
    // Every row but the reset row is sent, so applying a parameter set never writes the reset
    // parameter.
    for (int row = 0; row < morvanith::kRowCount; ++row)
        if (row != morvanith::kReset) set(morvanith::Row(row), parameters.values[size_t(row)]);
}

}  // namespace painttest
