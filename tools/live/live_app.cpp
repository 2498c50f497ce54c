#include "tools/built_in_plugin.h"
#include "tools/live/live_app.h"

#include "toolkit/audio_spectrum.h"
#include "toolkit/loaded_plugin.h"
#include "toolkit/media_probe.h"
#include "toolkit/tool_error.h"
#include "ffglhost/gl_call_counter.h"
#include "ffglhost/plugin_log.h"
#include "tools/live/audio_input.h"
#include "tools/live/gl_objects.h"
#include "tools/live/interface_view.h"
#include "tools/live/key_bindings.h"
#include "tools/live/live_controller.h"
#include "tools/live/effect_thread.h"
#include "tools/live/live_window.h"
#include "tools/live/output_window.h"
#include "tools/live/live_state.h"
#include "tools/live/look_mapping.h"
#include "tools/live/osc_remote.h"
#include "tools/live/midi_input.h"
#include "tools/live/midi_router.h"
#include "tools/live/soak_driver.h"
#include "tools/live/window_size.h"
#include "tools/live/sound_output.h"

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
#include <thread>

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
    if (options.playSound && !request.hasSound)
        throw toolkit::ToolError("--play-sound: " +
                                 (options.input.empty() ? std::string("the source has no sound")
                                                        : "'" + options.input + "' has no sound to play"));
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
    double median() { return quantile(0.5); }
    double quantile(double q) {
        if (samples.empty()) return 0.0;
        const size_t at = std::min(samples.size() - 1, static_cast<size_t>(q * static_cast<double>(samples.size())));
        std::nth_element(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(at), samples.end());
        return samples[at];
    }
};

// Wires the pieces of a session together: the window and its panel on this thread at the display's rate, the
// plug-in on a thread of its own at whatever rate it manages, the state file. What the user can change lives in
// the controller.
class Session {
public:
    Session(const LiveOptions& options) : options_(options) {}
    ~Session();
    int run();

private:
    void frame();
    void takeEffectFrame();
    void drawPicture();
    void showPluginMessages();
    void followFullscreen();
    void writeState(bool force);
    void printTiming() const;
    TakeSoundMaker takeSoundMaker(const SourceRequest& source);
    double now() const { return secondsBetween(start_, Clock::now()); }

    LiveOptions options_;
    std::unique_ptr<toolkit::LoadedPlugin> plugin_;
    // Declared first, gone last: every GL object below needs its context.
    std::unique_ptr<LiveWindow> window_;
    std::unique_ptr<OutputWindow> output_;
    std::unique_ptr<EffectThread> effect_;
    std::unique_ptr<LiveController> controller_;
    std::unique_ptr<InterfaceView> view_;
    // What the plug-in logs, from whichever thread it logs on, until the next frame shows it.
    struct PluginMessages {
        std::mutex mutex;
        std::vector<std::string> pending;
    };
    std::shared_ptr<PluginMessages> pluginMessages_ = std::make_shared<PluginMessages>();
    std::unique_ptr<AudioInput> audioIn_;
    std::unique_ptr<MidiInput> midiIn_;
    std::unique_ptr<MidiRouter> midiRouter_;
    // The plug-in's newest picture in the window's context, and a framebuffer to copy it from.
    GLuint picture_ = 0;
    GLuint pictureFramebuffer_ = 0;
    bool snapshotPending_ = false;

    const Clock::time_point start_ = Clock::now();
    bool haveFrame_ = false;
    bool sourceFailed_ = false;
    bool soundFailed_ = false;
    bool frameFailed_ = false;
    std::string stateWarning_;
    int64_t sourceLoops_ = 0;
    GLObjectCounts objects_;

    // Figures for the overlay and --timing.
    long long frames_ = 0;       // the plug-in's, shown
    long long panelFrames_ = 0;  // the window's
    double fps_ = 0.0, effectFps_ = 0.0;
    double pluginMs_ = 0.0;
    double glCalls_ = 0.0;
    double lastEffectAt_ = 0.0;
    Clock::time_point lastFrame_ = start_;
    Medians pluginTimes_, effectIntervals_, panelIntervals_, arrivalDelays_;
    // The first and the newest frame the window took, by the effect thread's count: the rate it made frames at,
    // which the window's own rate caps for the ones it shows.
    uint64_t firstMade_ = 0, lastMade_ = 0;
    double firstMadeAt_ = 0.0, lastMadeAt_ = 0.0;
    uint64_t writesLate_ = 0;

    std::string lastState_;
    double lastStateWrite_ = -1.0;

    std::unique_ptr<SoakDriver> soak_;
    std::unique_ptr<OscRemote> osc_;
};

Session::~Session() {
    // The network thread first: nothing may arrive for a session that is going.
    osc_.reset();
    // A take in progress is abandoned, not kept half-written.
    midiRouter_.reset();
    controller_.reset();
    output_.reset();
    if (pictureFramebuffer_) glDeleteFramebuffers(1, &pictureFramebuffer_);
    if (picture_) glDeleteTextures(1, &picture_);
    // The effect thread frees the plug-in's instance and its GL objects in its own context; the window's last.
    effect_.reset();
    audioIn_.reset();
    midiIn_.reset();
    view_.reset();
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
    SourceRequest source = chooseSource(options_);
    // Takes carry what the session hears: the sound input when there is one, or else the video's own sound.
    if (source.hasSound && options_.audioIn.empty())
        source.passes = std::make_shared<SoundPasses>([this] { return now(); });
    const int width = source.format.width, height = source.format.height;
    // Checked before a window opens, so that a mistake costs no window.
    const std::vector<toolkit::ParameterSetting> settings = startSettings(options_.style, options_.parameters,
                                                                          plugin_->parameters);
    if (!options_.look.empty()) planLookFile(options_.look, plugin_->parameters);
    if (!options_.record.empty()) {
        checkRecordingName(options_.record);
        confirmRecordingOverwrite(options_.record, options_.overwrite);
    }
    if (options_.playSound) checkSoundOutput();
    if (options_.midiIn) midiIn_ = std::make_unique<MidiInput>(*options_.midiIn);
    if (!options_.audioIn.empty()) {
        audioIn_ = std::make_unique<AudioInput>(options_.audioIn, options_.audioGain);
        if (const std::optional<std::string> failure = audioIn_->waitUntilHeard(3.0))
            throw toolkit::ToolError("--audio-in '" + options_.audioIn + "': " + *failure);
    }
    if (!options_.osc.empty()) {
        std::string problem;
        const std::optional<OscEndpoint> endpoint = parseOscEndpoint(options_.osc, problem);
        if (!endpoint) throw toolkit::ToolError("--osc: " + problem);
        osc_ = std::make_unique<OscRemote>(*endpoint);
    }

    // The picture at its own size, a small one scaled up to leave the panel room, and never beyond the screen.
    WindowSize windowSize = sessionWindowSize({width, height});
    if (options_.windowSize) windowSize = {options_.windowSize->first, options_.windowSize->second};
    window_ = std::make_unique<LiveWindow>(windowSize.width, windowSize.height, !options_.windowSize,
                                           "morvanith-live - " + plugin_->identity.name, !options_.noVsync);
    // Rows of RGBA bytes are always 4-aligned; nothing else in this context uploads with another alignment.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glGenTextures(1, &picture_);
    glBindTexture(GL_TEXTURE_2D, picture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenFramebuffers(1, &pictureFramebuffer_);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, pictureFramebuffer_);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, picture_, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    effect_ = std::make_unique<EffectThread>(*plugin_, width, height, source, [this] { return now(); },
                                             plugin_->inProcess, !options_.noVsync);
    std::string outputProblem;
    if (options_.outputWindow)
        output_ = std::make_unique<OutputWindow>(window_->handle(), width, height, options_.outputMonitor,
                                                 "morvanith-live output - " + plugin_->identity.name, picture_,
                                                 outputProblem);

    ParameterMirror& parameters = effect_->parameters();
    controller_ = std::make_unique<LiveController>(options_, *plugin_, parameters, width, height, [this] { return now(); });
    view_ = std::make_unique<InterfaceView>(plugin_->identity.name, parameters);
    if (!outputProblem.empty()) controller_->notify(outputProblem, true);
    if (options_.fullscreen) controller_->commands().run("fullscreen", {1.0f, std::nullopt});
    followFullscreen();
    if (options_.soakSeconds > 0) soak_ = std::make_unique<SoakDriver>(plugin_->parameters, options_.soakLog);
    if (audioIn_) effect_->setAudioInput(audioIn_.get());
    controller_->setTakeSound(takeSoundMaker(source));
    if (midiIn_) {
        midiRouter_ = std::make_unique<MidiRouter>(*controller_, parameters);
        controller_->notify("MIDI in: " + midiIn_->description());
    }

    // Choices go in after the plug-in's first frame, as a user's would.
    while (!haveFrame_ && !gStopRequested) {
        frame();
        if (window_->closeRequested()) return 0;
    }
    controller_->startWith(settings, options_.look);
    if (!options_.record.empty()) controller_->startRecording(options_.record);

    const double quitAfter = options_.soakSeconds > 0 ? options_.soakSeconds : options_.quitAfter;
    while (!window_->closeRequested() && !controller_->quitRequested() && !gStopRequested) {
        if (quitAfter > 0 && now() >= quitAfter) break;
        frame();
    }
    controller_->stopRecording();
    controller_->waitForTakes();
    writeState(true);
    if (options_.timing) printTiming();
    if (soak_) std::fputs(soak_->summary(frames_, sourceLoops_).c_str(), stdout);
    std::fflush(stdout);
    return 0;
}

TakeSoundMaker Session::takeSoundMaker(const SourceRequest& source) {
    if (AudioInput* input = audioIn_.get())
        return [input](const std::string& scratchPath, double) {
            auto tape = std::make_shared<SoundTape>(scratchPath, kSoundInputFormat);
            input->tapeInto(tape);
            return tapedTakeSound(std::move(tape));
        };
    if (source.passes)
        return [path = source.path, passes = source.passes](const std::string&, double takeStart) {
            return videoTakeSound(path, passes, takeStart);
        };
    return {};
}

void Session::printTiming() const {
    Medians plugin = pluginTimes_, effect = effectIntervals_, panel = panelIntervals_, arrival = arrivalDelays_;
    const double shownInterval = effect.median(), panelInterval = panel.median();
    const double madeFps =
        lastMadeAt_ > firstMadeAt_ ? static_cast<double>(lastMade_ - firstMade_) / (lastMadeAt_ - firstMadeAt_) : 0.0;
    const double effectInterval = madeFps > 0 ? 1.0 / madeFps : shownInterval;
    std::printf("morvanith-live timing at %dx%d over %lld plug-in frames and %lld window frames (%s):\n",
                effect_->width(), effect_->height(), frames_, panelFrames_,
                glGetString(GL_RENDERER) ? reinterpret_cast<const char*>(glGetString(GL_RENDERER)) : "?");
    std::printf("  plug-in frame (FF_PROCESS_OPENGL):       median %.3f ms\n", plugin.median() * 1e3);
    std::printf("  plug-in frames made:                     %.3f ms apart (%.2f fps)\n", effectInterval * 1e3,
                madeFps);
    std::printf("  plug-in frames shown:                    median %.3f ms apart (%.2f fps)\n", shownInterval * 1e3,
                shownInterval > 0 ? 1.0 / shownInterval : 0.0);
    std::printf("  window frames (picture, panel):          median %.3f ms apart (%.2f Hz)\n", panelInterval * 1e3,
                panelInterval > 0 ? 1.0 / panelInterval : 0.0);
    std::printf("  a value from the panel to the plug-in:   median %.3f ms, 95%% %.3f ms over %zu values\n",
                arrival.median() * 1e3, arrival.quantile(0.95) * 1e3, arrival.samples.size());
    std::printf("  values the plug-in's next frame took:    %zu of %zu\n", arrival.samples.size() - writesLate_,
                arrival.samples.size());
    std::printf("  window frames per plug-in frame:         %.4f\n",
                panelInterval > 0 ? effectInterval / panelInterval : 0.0);
    std::printf("  value arrival / plug-in frame interval:  %.4f (median)\n",
                effectInterval > 0 ? arrival.median() / effectInterval : 0.0);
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

// Takes the effect thread's newest finished frame, if there is one: its picture, its figures and the values the
// plug-in read back with it.
void Session::takeEffectFrame() {
    std::optional<EffectFrame> made = effect_->take();
    if (!made) {
        if (std::optional<std::string> failure = effect_->failure()) throw toolkit::ToolError(*failure);
        return;
    }
    if (made->sourceError) {
        // A source that fails before its first frame ends the session; later, the last picture stays up.
        if (!made->haveSourceFrame) throw toolkit::ToolError(*made->sourceError);
        if (!sourceFailed_) controller_->notify(*made->sourceError, true);
        sourceFailed_ = true;
    }
    if (!made->haveSourceFrame && effect_->takesInput()) return;
    haveFrame_ = true;
    glBindTexture(GL_TEXTURE_2D, picture_);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, effect_->width(), effect_->height(), GL_RGBA, GL_UNSIGNED_BYTE,
                    made->pixels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    // The show output changes only with the picture; the new one is the output context's once flushed here.
    if (output_) {
        glFlush();
        output_->show();
    }
    sourceLoops_ = made->sourceLoops;
    if (made->objects) objects_ = *made->objects;
    effect_->parameters().follow(std::move(made->parameters));
    view_->followMetadata(effect_->parameters());
    if (!made->stateChanges.empty() && made->stateChanges != stateWarning_) {
        controller_->notify("the plug-in left GL state changed: " + made->stateChanges, true);
        stateWarning_ = made->stateChanges;
    }
    if (made->ok != !frameFailed_) {
        frameFailed_ = !made->ok;
        if (frameFailed_) controller_->notify("the plug-in failed a frame (FF_PROCESS_OPENGL): showing the input", true);
    }
    if (controller_->recording()) controller_->recordFrame(made->pixels);
    if (snapshotPending_) {
        controller_->writeSnapshot(made->pixels);
        snapshotPending_ = false;
    }
    effect_->recycle(std::move(made->pixels));
    for (double delay : made->arrivalDelays) arrivalDelays_.add(delay);
    writesLate_ += made->writesLate;
    pluginTimes_.add(made->pluginSeconds);
    if (frames_ > 0) {
        const double interval = made->seconds - lastEffectAt_;
        effectIntervals_.add(interval);
        if (interval > 0) effectFps_ = effectFps_ == 0.0 ? 1.0 / interval : effectFps_ * 0.9 + 0.1 / interval;
    }
    lastEffectAt_ = made->seconds;
    if (firstMade_ == 0) {
        firstMade_ = made->number;
        firstMadeAt_ = made->seconds;
    }
    lastMade_ = made->number;
    lastMadeAt_ = made->seconds;
    pluginMs_ = pluginMs_ == 0.0 ? made->pluginSeconds * 1e3 : pluginMs_ * 0.9 + made->pluginSeconds * 100.0;
    if (made->glCalls >= 0) glCalls_ = made->glCalls;
    ++frames_;
    // Settings that wait for the plug-in's next frame (a look's values after its choices) go now.
    controller_->afterFrame();
}

void Session::frame() {
    const Clock::time_point frameStart = Clock::now();
    const double seconds = secondsBetween(start_, frameStart);
    effect_->parameters().setClock(seconds);

    std::vector<std::pair<int, int>> keys = window_->poll();
    const bool typing = window_->typing();
    if (output_) {
        // The output window has no text fields: its keys always act.
        std::vector<std::pair<int, int>> more = output_->takeKeys();
        if (typing) keys.clear();
        keys.insert(keys.end(), more.begin(), more.end());
    } else if (typing) {
        keys.clear();
    }
    for (const auto& [key, mods] : keys)
        if (const KeyBinding* binding = bindingFor(key, mods))
            controller_->commands().run(binding->command, {binding->number, std::nullopt});
    if (osc_) osc_->runArrived(*controller_);
    if (midiIn_)
        for (const MidiEvent& event : midiIn_->take()) midiRouter_->handle(event);
    followFullscreen();
    if (soak_)
        soak_->step(seconds, [&](FFUInt32 index, float value) { controller_->setParameter(index, value); },
                    [&] { return SoakSample{0.0, residentKilobytes(), objects_}; });

    // Fades and tracks move on with the window's frames; the plug-in takes their values with its next one.
    controller_->advance();
    takeEffectFrame();
    showPluginMessages();
    if (audioIn_ && !soundFailed_) {
        if (const std::optional<std::string> failure = audioIn_->error()) {
            controller_->notify(*failure, true);
            soundFailed_ = true;
        }
    }
    if (controller_->takeSnapshotRequest()) snapshotPending_ = true;
    effect_->control({controller_->bpm(), controller_->downbeat(), controller_->showingSource(), soak_ != nullptr});

    drawPicture();
    // The panel's writes are stamped with the time they are made, for the figures of --timing.
    effect_->parameters().setClock(now());
    window_->beginInterface();
    view_->draw(effect_->parameters(), *controller_,
                {effect_->width(), effect_->height(), fps_, effectFps_, pluginMs_, plugin_->inProcess, glCalls_,
                 stateWarning_, frameFailed_});
    window_->endInterface();
    window_->present();

    const Clock::time_point frameEnd = Clock::now();
    const double total = secondsBetween(lastFrame_, frameEnd);
    if (panelFrames_ > 0) {
        fps_ = fps_ == 0.0 ? 1.0 / total : fps_ * 0.9 + 0.1 / total;
        panelIntervals_.add(total);
    }
    lastFrame_ = frameEnd;
    ++panelFrames_;
    writeState(false);
    // A display that does not wait for its refresh (no vsync, a virtual one) would have the window spin: it
    // keeps to the display's usual rate, leaving the cores to the plug-in and the source.
    if (!options_.noVsync) {
        const double left = 1.0 / 60.0 - secondsBetween(frameStart, Clock::now());
        if (left > 0) std::this_thread::sleep_for(std::chrono::duration<double>(left));
    }
}

void Session::drawPicture() {
    const auto [fbW, fbH] = window_->framebufferSize();
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glViewport(0, 0, fbW, fbH);
    if (fbW <= 0 || fbH <= 0) return;
    const int width = effect_->width(), height = effect_->height();
    // The picture fills the window at its own shape.
    const double scale = std::min(static_cast<double>(fbW) / width, static_cast<double>(fbH) / height);
    const int w = static_cast<int>(width * scale), h = static_cast<int>(height * scale);
    const int x = (fbW - w) / 2, y = (fbH - h) / 2;
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    if (!haveFrame_) return;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, pictureFramebuffer_);
    const bool oneToOne = w == width && h == height;
    glBlitFramebuffer(0, 0, width, height, x, y, x + w, y + h, GL_COLOR_BUFFER_BIT, oneToOne ? GL_NEAREST : GL_LINEAR);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
}

void Session::writeState(bool force) {
    if (options_.stateFile.empty()) return;
    const double t = now();
    if (!force && t - lastStateWrite_ < 0.1) return;
    lastStateWrite_ = t;
    const ParameterMirror& parameters = effect_->parameters();
    SessionFlags flags;
    flags.bpm = controller_->bpm();
    flags.panelShown = controller_->panelShown();
    flags.overlayShown = controller_->overlayShown();
    flags.recording = controller_->recording();
    flags.recordingSeconds = controller_->recordingSeconds();
    flags.takesFinishing = static_cast<long long>(controller_->takesFinishing());
    flags.bypass = controller_->showingSource();
    flags.frameFailed = frameFailed_;
    flags.frames = frames_;
    flags.panelFrames = panelFrames_;
    flags.sourceLoops = sourceLoops_;
    for (float magnitude : parameters.lastSpectrum()) flags.spectrumPeak = std::max(flags.spectrumPeak, magnitude);
    std::string state = formatState(
        plugin_->parameters.records(), [&](FFUInt32 i) { return parameters.value(i); },
        [&](FFUInt32 i) { return parameters.text(i); }, [&](FFUInt32 i) { return parameters.display(i); }, flags,
        view_->places());
    if (state == lastState_) return;
    if (replaceFile(options_.stateFile, state)) lastState_ = std::move(state);
}

}  // namespace

int runLive(const LiveOptions& options) {
    Session session(options);
    return session.run();
}

}  // namespace live
