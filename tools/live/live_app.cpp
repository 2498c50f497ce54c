#include "tools/built_in_plugin.h"
#include "tools/live/live_app.h"

#include "toolkit/audio_spectrum.h"
#include "toolkit/loaded_plugin.h"
#include "toolkit/media_probe.h"
#include "toolkit/tool_error.h"
#include "ffglhost/gl_call_counter.h"
#include "ffglhost/plugin_log.h"
#include "tools/live/audio_input.h"
#include "tools/live/frame_feeder.h"
#include "tools/live/gl_objects.h"
#include "tools/live/gl_state_probe.h"
#include "tools/live/interface_view.h"
#include "tools/live/key_bindings.h"
#include "tools/live/live_controller.h"
#include "tools/live/live_plugin_host.h"
#include "tools/live/live_window.h"
#include "tools/live/live_state.h"
#include "tools/live/look_mapping.h"
#include "tools/live/osc_remote.h"
#include "tools/live/soak_driver.h"

#include <glad/gl.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace live {

std::atomic<bool> gStopRequested{false};

namespace {

using Clock = std::chrono::steady_clock;

double secondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

// --- the source -------------------------------------------------------------------------------------------

SourceRequest chooseSource(const LiveOptions& options) {
    SourceRequest request;
    request.audioGain = options.audioGain;
    request.playSound = options.playSound;
    request.format.width = 1280;
    request.format.height = 720;
    request.format.frameRate = {30, 1};
    if (!options.camera.empty()) {
        struct stat status {};
        if (stat(options.camera.c_str(), &status) != 0)
            throw toolkit::ToolError("camera '" + options.camera + "' does not exist");
        request.kind = SourceKind::Camera;
        request.path = options.camera;
        request.format.width = 640;
        request.format.height = 480;
    } else if (!options.input.empty()) {
        const toolkit::MediaInfo media = toolkit::probeMedia(options.input);
        if (!media.video) throw toolkit::ToolError("'" + options.input + "' has no picture");
        request.kind = media.isStill ? SourceKind::Still : SourceKind::Video;
        request.path = options.input;
        int width = media.video->displayWidth(), height = media.video->displayHeight();
        // Beyond 1280 wide the software GL cannot keep a live pace; the shape is kept.
        if (width > 1280) {
            height = static_cast<int>(std::lround(height * 1280.0 / width));
            width = 1280;
        }
        request.format.width = std::max(16, width & ~1);
        request.format.height = std::max(16, height & ~1);
        if (media.video->frameRate.valid()) request.format.frameRate = media.video->frameRate;
        if (media.audio && !media.isStill) {
            request.hasSound = true;
            request.soundChannels = media.audio->channels;
        }
    }
    if (options.size) {
        request.format.width = options.size->first;
        request.format.height = options.size->second;
    }
    return request;
}

// --- the session ---------------------------------------------------------------------------------------------

struct Medians {
    std::vector<double> samples;
    void add(double value) {
        if (samples.size() < 100000) samples.push_back(value);
    }
    double median() {
        if (samples.empty()) return 0.0;
        std::nth_element(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(samples.size() / 2),
                         samples.end());
        return samples[samples.size() / 2];
    }
};

// Wires the pieces of a session together and runs its frames: the source, the plug-in, the picture, the
// interface and the state file. What the user can change lives in the controller.
class Session {
public:
    Session(const LiveOptions& options) : options_(options) {}
    ~Session();
    int run();

private:
    void frame();
    void drawPicture(GLuint framebuffer);
    GLuint shownFramebuffer() const;
    std::vector<uint8_t> readPicture();
    void showPluginMessages();
    void followFullscreen();
    void writeState(bool force);
    double now() const { return secondsBetween(start_, Clock::now()); }

    LiveOptions options_;
    std::unique_ptr<toolkit::LoadedPlugin> plugin_;
    // The window outlives every GL object below it.
    std::unique_ptr<LiveWindow> window_;
    std::unique_ptr<LivePluginHost> host_;
    std::unique_ptr<LiveController> controller_;
    std::unique_ptr<InterfaceView> view_;
    // What the plug-in logs, from whichever thread it logs on, until the next frame shows it.
    struct PluginMessages {
        std::mutex mutex;
        std::vector<std::string> pending;
    };
    std::shared_ptr<PluginMessages> pluginMessages_ = std::make_shared<PluginMessages>();
    std::unique_ptr<FrameFeeder> feeder_;
    std::unique_ptr<AudioInput> audioIn_;

    Clock::time_point start_ = Clock::now();
    LiveFrame live_;
    bool haveFrame_ = false;
    std::vector<float> spectrum_;

    bool direct_ = false;
    bool sourceFailed_ = false;
    bool frameFailed_ = false;
    std::string stateWarning_;

    // Figures for the overlay and --timing.
    long long frames_ = 0;
    double fps_ = 0.0;
    double pluginMs_ = 0.0;
    double glCalls_ = 0.0;
    bool counting_ = false;
    Clock::time_point lastFrame_ = Clock::now();
    Medians pluginTimes_, outsideTimes_, beforeTimes_, drawTimes_, presentTimes_;

    std::string lastState_;
    double lastStateWrite_ = -1.0;

    std::unique_ptr<SoakDriver> soak_;
    std::unique_ptr<OscRemote> osc_;
};

Session::~Session() {
    // The network thread first: nothing may arrive for a session that is going.
    osc_.reset();
    // A take in progress is abandoned, not kept half-written.
    controller_.reset();
    feeder_.reset();
    audioIn_.reset();
    // GL objects go while the context is current; the window and its context last.
    view_.reset();
    host_.reset();
    if (counting_) glcount::uninstall();
    window_.reset();
}

int Session::run() {
    plugin_ = toolkit::loadPlugin(options_.plugin, "morvanith-live", tools::builtInPlugin());
    ffglhost::routePluginLog(*plugin_->library, [messages = pluginMessages_, name = plugin_->identity.name](
                                                    const std::string& message) {
        std::fprintf(stderr, "plug-in %s: %s\n", name.c_str(), message.c_str());
        std::lock_guard<std::mutex> lock(messages->mutex);
        messages->pending.push_back("plug-in " + name + ": " + message);
    });
    const SourceRequest source = chooseSource(options_);
    const int width = source.format.width, height = source.format.height;
    // Checked before a window opens, so that a mistake costs no window.
    const std::vector<toolkit::ParameterSetting> settings = startSettings(options_.style, options_.parameters,
                                                                          plugin_->parameters);
    if (!options_.look.empty()) planLookFile(options_.look, plugin_->parameters);
    if (!options_.record.empty()) {
        checkRecordingName(options_.record);
        confirmRecordingOverwrite(options_.record, options_.overwrite);
    }
    if (!options_.osc.empty()) {
        std::string problem;
        const std::optional<OscEndpoint> endpoint = parseOscEndpoint(options_.osc, problem);
        if (!endpoint) throw toolkit::ToolError("--osc: " + problem);
        osc_ = std::make_unique<OscRemote>(*endpoint);
    }

    int windowW = width, windowH = height;
    if (options_.windowSize) {
        windowW = options_.windowSize->first;
        windowH = options_.windowSize->second;
    } else {
        // Room for the panel beside a small picture; a large one is scaled down to fit a common screen.
        const double scale = std::min(1280.0 / width, 800.0 / height);
        windowW = static_cast<int>(width * scale);
        windowH = static_cast<int>(height * scale);
    }
    window_ = std::make_unique<LiveWindow>(windowW, windowH, "morvanith-live - " + plugin_->identity.name,
                                           !options_.noVsync);

    host_ = std::make_unique<LivePluginHost>(*plugin_, width, height);
    controller_ = std::make_unique<LiveController>(options_, *plugin_, *host_, width, height, [this] { return now(); });
    view_ = std::make_unique<InterfaceView>(plugin_->identity.name, *host_);
    if (options_.fullscreen) controller_->commands().run("fullscreen", {1.0f, std::nullopt});
    followFullscreen();
    // The built-in plug-in shares this process's GL table, so its calls can be counted; its first instance has
    // (re)loaded that table, so the counter goes in after it.
    if (plugin_->inProcess) {
        glcount::install();
        counting_ = true;
    }
    feeder_ = std::make_unique<FrameFeeder>(source);
    if (options_.soakSeconds > 0) soak_ = std::make_unique<SoakDriver>(plugin_->parameters, options_.soakLog);
    if (!options_.audioIn.empty()) audioIn_ = std::make_unique<AudioInput>(options_.audioIn, options_.audioGain);

    start_ = Clock::now();
    lastFrame_ = start_;
    frame();
    controller_->startWith(settings, options_.look);
    if (!options_.record.empty()) controller_->startRecording(options_.record);

    const double quitAfter = options_.soakSeconds > 0 ? options_.soakSeconds : options_.quitAfter;
    while (!window_->closeRequested() && !controller_->quitRequested() && !gStopRequested) {
        if (quitAfter > 0 && now() >= quitAfter) break;
        frame();
    }
    controller_->stopRecording();
    writeState(true);

    if (options_.timing) {
        const double plugin = pluginTimes_.median(), outside = outsideTimes_.median();
        std::printf("morvanith-live timing at %dx%d over %lld frames (%s):\n", width, height, frames_,
                    glGetString(GL_RENDERER) ? reinterpret_cast<const char*>(glGetString(GL_RENDERER)) : "?");
        std::printf("  plug-in frame (FF_PROCESS_OPENGL):       median %.3f ms\n", plugin * 1e3);
        std::printf("  outside it (upload, panel, present):     median %.3f ms\n", outside * 1e3);
        std::printf("    events, source frame, upload:          median %.3f ms\n", beforeTimes_.median() * 1e3);
        std::printf("    picture, panel, overlay:               median %.3f ms\n", drawTimes_.median() * 1e3);
        std::printf("    present (swap), state file:            median %.3f ms\n", presentTimes_.median() * 1e3);
        std::printf("  overhead ratio outside / plug-in:        %.4f\n", plugin > 0 ? outside / plugin : 0.0);
    }
    if (soak_) std::fputs(soak_->summary(frames_, feeder_->loops()).c_str(), stdout);
    std::fflush(stdout);
    return 0;
}

void Session::showPluginMessages() {
    std::vector<std::string> messages;
    {
        std::lock_guard<std::mutex> lock(pluginMessages_->mutex);
        messages.swap(pluginMessages_->pending);
    }
    for (std::string& message : messages) controller_->show(std::move(message));
}

// The controller says what is wanted; the window what it managed.
void Session::followFullscreen() {
    if (controller_->fullscreenWanted() == window_->fullscreen()) return;
    const std::string problem = window_->setFullscreen(controller_->fullscreenWanted(), options_.fullscreen.value_or(0));
    if (!problem.empty()) controller_->notify(problem, true);
    controller_->fullscreenIs(window_->fullscreen());
}

void Session::frame() {
    const Clock::time_point frameStart = Clock::now();
    const double seconds = secondsBetween(start_, frameStart);

    for (const auto& [key, mods] : window_->poll()) {
        if (window_->typing()) continue;
        if (const KeyBinding* binding = bindingFor(key, mods))
            controller_->commands().run(binding->command, {binding->number, std::nullopt});
    }
    if (osc_) osc_->runArrived(*controller_);
    followFullscreen();

    if (feeder_->take(live_)) {
        host_->upload(live_.rgba);
        haveFrame_ = true;
    } else if (const std::optional<std::string> error = feeder_->error()) {
        // A source that fails before its first frame ends the session; later, the last picture stays up.
        if (!haveFrame_) throw toolkit::ToolError(*error);
        if (!sourceFailed_) controller_->notify(*error, true);
        sourceFailed_ = true;
    }
    if (audioIn_) {
        audioIn_->spectrum(spectrum_);
    } else {
        spectrum_ = live_.spectrum;
    }
    if (soak_)
        soak_->step(seconds, [&](FFUInt32 index, float value) { controller_->setParameter(index, value); },
                    [] { return SoakSample{0.0, residentKilobytes(), countGLObjects()}; });

    const double bpm = controller_->bpm();
    const BeatInfo beat{static_cast<float>(bpm), livePhase(seconds, bpm, controller_->downbeat())};
    // When the window shows the picture at exactly its size, the plug-in draws straight into the window, as it
    // would into any host's framebuffer: no copy of the picture is needed.
    const auto [fbW, fbH] = window_->framebufferSize();
    direct_ = !controller_->showingSource() && fbW == host_->width() && fbH == host_->height();
    glFinish();
    const Clock::time_point pluginStart = Clock::now();
    const FrameResult result =
        host_->process(seconds, beat, spectrum_.empty() ? nullptr : spectrum_.data(), direct_);
    glFinish();
    const double pluginSeconds = secondsBetween(pluginStart, Clock::now());
    const bool ok = result.ok;
    if (!result.stateChanges.empty() && result.stateChanges != stateWarning_) {
        controller_->notify("the plug-in left GL state changed: " + result.stateChanges, true);
        stateWarning_ = result.stateChanges;
    }
    view_->followMetadata(*host_);
    showPluginMessages();
    if (ok != !frameFailed_) {
        frameFailed_ = !ok;
        if (frameFailed_) controller_->notify("the plug-in failed a frame (FF_PROCESS_OPENGL): showing the input", true);
    }
    controller_->afterFrame();

    if (!direct_ || frameFailed_) drawPicture(shownFramebuffer());
    if (controller_->recording()) controller_->recordFrame(readPicture());
    if (controller_->takeSnapshotRequest()) controller_->writeSnapshot(readPicture());
    window_->beginInterface();
    view_->draw(*host_, *controller_, {fps_, pluginMs_, counting_, glCalls_, stateWarning_, frameFailed_});
    window_->endInterface();
    // Splitting the time outside the plug-in needs the drawing finished before the present is timed.
    if (options_.timing) glFinish();
    const Clock::time_point drawn = Clock::now();
    if (counting_) {
        try {
            glCalls_ = static_cast<double>(glcount::total());
        } catch (const std::logic_error&) {
            glcount::install();
        }
        glcount::reset();
    }
    window_->present();

    const Clock::time_point frameEnd = Clock::now();
    const double total = secondsBetween(lastFrame_, frameEnd);
    if (frames_ > 0) {
        fps_ = fps_ == 0.0 ? 1.0 / total : fps_ * 0.9 + 0.1 / total;
        pluginTimes_.add(pluginSeconds);
        outsideTimes_.add(std::max(0.0, total - pluginSeconds));
        beforeTimes_.add(secondsBetween(lastFrame_, pluginStart));
        drawTimes_.add(secondsBetween(pluginStart, drawn) - pluginSeconds);
        presentTimes_.add(secondsBetween(drawn, frameEnd));
    }
    pluginMs_ = pluginMs_ == 0.0 ? pluginSeconds * 1e3 : pluginMs_ * 0.9 + pluginSeconds * 100.0;
    lastFrame_ = frameEnd;
    ++frames_;
    writeState(false);
}

void Session::drawPicture(GLuint framebuffer) {
    const auto [fbW, fbH] = window_->framebufferSize();
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glViewport(0, 0, fbW, fbH);
    if (fbW <= 0 || fbH <= 0) return;
    // The picture fills the window at its own shape.
    const double scale = std::min(static_cast<double>(fbW) / host_->width(), static_cast<double>(fbH) / host_->height());
    const int w = static_cast<int>(host_->width() * scale), h = static_cast<int>(host_->height() * scale);
    const int x = (fbW - w) / 2, y = (fbH - h) / 2;
    // Only the bars beside the picture need clearing: on a software GL every full-window pass costs a frame's
    // worth of the host's time.
    if (w < fbW || h < fbH) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    const bool oneToOne = w == host_->width() && h == host_->height();
    glBlitFramebuffer(0, 0, host_->width(), host_->height(), x, y, x + w, y + h, GL_COLOR_BUFFER_BIT,
                      oneToOne ? GL_NEAREST : GL_LINEAR);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
}

GLuint Session::shownFramebuffer() const {
    return (controller_->showingSource() || frameFailed_) && host_->takesInput() ? host_->inputFramebuffer()
                                                                                : host_->outputFramebuffer();
}

// The picture as shown: from the window itself when the plug-in drew there (before the panel goes over it),
// else from the framebuffer it was copied from.
std::vector<uint8_t> Session::readPicture() {
    std::vector<uint8_t> rgba(static_cast<size_t>(host_->width()) * host_->height() * 4);
    GLint previous = 0, pack = 4;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
    glGetIntegerv(GL_PACK_ALIGNMENT, &pack);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, direct_ && !frameFailed_ ? 0 : shownFramebuffer());
    glReadPixels(0, 0, host_->width(), host_->height(), GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previous));
    glPixelStorei(GL_PACK_ALIGNMENT, pack);
    return rgba;
}

void Session::writeState(bool force) {
    if (options_.stateFile.empty()) return;
    const double t = now();
    if (!force && t - lastStateWrite_ < 0.1) return;
    lastStateWrite_ = t;
    SessionFlags flags;
    flags.bpm = controller_->bpm();
    flags.panelShown = controller_->panelShown();
    flags.overlayShown = controller_->overlayShown();
    flags.recording = controller_->recording();
    flags.bypass = controller_->showingSource();
    flags.frameFailed = frameFailed_;
    flags.frames = frames_;
    flags.sourceLoops = feeder_ ? feeder_->loops() : 0;
    for (float magnitude : host_->lastSpectrum()) flags.spectrumPeak = std::max(flags.spectrumPeak, magnitude);
    std::string state = formatState(
        plugin_->parameters.records(), [&](FFUInt32 i) { return host_->value(i); },
        [&](FFUInt32 i) { return host_->text(i); }, [&](FFUInt32 i) { return host_->display(i); }, flags, view_->places());
    if (state == lastState_) return;
    if (replaceFile(options_.stateFile, state)) lastState_ = std::move(state);
}

}  // namespace

int runLive(const LiveOptions& options) {
    Session session(options);
    return session.run();
}

}  // namespace live
