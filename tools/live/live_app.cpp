#include "tools/built_in_plugin.h"
#include "tools/live/live_app.h"

#include "toolkit/audio_spectrum.h"
#include "toolkit/loaded_plugin.h"
#include "toolkit/media_probe.h"
#include "toolkit/staged_outputs.h"
#include "toolkit/png_writer.h"
#include "toolkit/tool_error.h"
#include "ffglhost/gl_call_counter.h"
#include "ffglhost/plugin_log.h"
#include "tools/live/audio_input.h"
#include "tools/live/frame_feeder.h"
#include "tools/live/gl_objects.h"
#include "tools/live/gl_state_probe.h"
#include "tools/live/live_plugin_host.h"
#include "tools/live/live_state.h"
#include "tools/live/look_mapping.h"
#include "tools/live/panel_model.h"
#include "tools/live/panel_placement.h"
#include "tools/live/panel_view.h"
#include "tools/live/recorder.h"
#include "tools/live/take_names.h"
#include "tools/live/soak_driver.h"
#include "tools/live/tap_tempo.h"

#include <glad/gl.h>
// GLFW after glad: glad's header stands in for the system GL header.
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <imgui.h>
#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace live {

std::atomic<bool> gStopRequested{false};

namespace {

using Clock = std::chrono::steady_clock;

constexpr float kPanelWidth = 380.0f;

std::string gGlfwError;

void rememberGlfwError(int, const char* description) { gGlfwError = description ? description : "unknown"; }

// Closing the window unloads the GL driver and its libraries before the process exits, so whatever they keep
// until exit could no longer be told apart from the tool's own memory by a leak checker: they stay loaded.
void keepLoadedLibraries() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            if (info->dlpi_name && info->dlpi_name[0]) dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}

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

class Session {
public:
    Session(const LiveOptions& options) : options_(options) {}
    ~Session();
    int run();

private:
    void openWindow(int width, int height);
    void handleKey(int key, int mods);
    void frame();
    void drawPicture(GLuint framebuffer);
    void drawInterface();
    void drawPanelWindow();
    void drawOverlay();
    GLuint shownFramebuffer() const;
    std::vector<uint8_t> readPicture();
    void snapshot();
    void toggleRecording();
    void startRecording(const std::string& path);
    void stopRecording();
    void saveLook(const std::string& path);
    void loadLook(const std::string& path);
    void apply(const std::vector<toolkit::ParameterSetting>& settings);
    void tap();
    void toggleFullscreen();
    void notify(const std::string& text, bool error = false);
    void showPluginMessages();
    void writeState(bool force);
    double now() const { return secondsBetween(start_, Clock::now()); }

    LiveOptions options_;
    std::unique_ptr<toolkit::LoadedPlugin> plugin_;
    GLFWwindow* window_ = nullptr;
    bool imgui_ = false;
    std::unique_ptr<LivePluginHost> host_;
    std::unique_ptr<PanelView> panel_;
    uint64_t panelGeneration_ = 0;
    // What the plug-in logs, from whichever thread it logs on, until the next frame shows it.
    struct PluginMessages {
        std::mutex mutex;
        std::vector<std::string> pending;
    };
    std::shared_ptr<PluginMessages> pluginMessages_ = std::make_shared<PluginMessages>();
    std::unique_ptr<FrameFeeder> feeder_;
    std::unique_ptr<AudioInput> audioIn_;
    std::unique_ptr<Recorder> recorder_;
    double recordStart_ = 0.0;
    std::string recordPath_;
    int recordCount_ = 0;

    Clock::time_point start_ = Clock::now();
    LiveFrame live_;
    bool haveFrame_ = false;
    std::vector<float> spectrum_;
    double bpm_ = 120.0;
    double downbeat_ = 0.0;
    TapTempo tapTempo_;
    std::vector<toolkit::ParameterSetting> pendingSettings_;

    bool panelShown_ = true;
    bool overlayShown_ = true;
    bool bypass_ = false;
    bool direct_ = false;
    bool sourceFailed_ = false;
    bool snapshotRequested_ = false;
    bool frameFailed_ = false;
    std::string stateWarning_;
    std::deque<std::pair<std::string, double>> notices_;
    std::vector<std::pair<int, int>> keys_;
    std::string lookPath_ = "session.look";

    bool fullscreen_ = false;
    int windowedX_ = 0, windowedY_ = 0, windowedW_ = 0, windowedH_ = 0;

    // Figures for the overlay and --timing.
    long long frames_ = 0;
    double fps_ = 0.0;
    double pluginMs_ = 0.0;
    double glCalls_ = 0.0;
    bool counting_ = false;
    Clock::time_point lastFrame_ = Clock::now();
    Medians pluginTimes_, outsideTimes_, beforeTimes_, drawTimes_, presentTimes_;

    std::vector<WidgetPlace> places_;
    // The panel's place last frame and the display it was on: a display of another size moves it back in.
    PanelPoint panelAt_, panelSize_, panelDisplay_;
    std::string lastState_;
    double lastStateWrite_ = -1.0;

    std::unique_ptr<SoakDriver> soak_;
};

Session::~Session() {
    recorder_.reset();
    feeder_.reset();
    audioIn_.reset();
    if (window_) glfwMakeContextCurrent(window_);
    // GL objects go while the context is current; the window and its context last.
    panel_.reset();
    host_.reset();
    if (counting_) glcount::uninstall();
    if (imgui_) {
        ImGui_ImplOpenGL3_Shutdown();
        ImGui_ImplGlfw_Shutdown();
        ImGui::DestroyContext();
    }
    if (window_) glfwDestroyWindow(window_);
    glfwTerminate();
}

void Session::openWindow(int width, int height) {
    glfwSetErrorCallback(rememberGlfwError);
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((!display || !*display) && (!wayland || !*wayland))
        throw toolkit::ToolError("cannot open a window: no display (DISPLAY is not set)");
    if (!glfwInit()) throw toolkit::ToolError("cannot open a window: " + gGlfwError);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 4);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 1);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
    const std::string title = "morvanith-live - " + plugin_->identity.name;
    window_ = glfwCreateWindow(width, height, title.c_str(), nullptr, nullptr);
    if (!window_) throw toolkit::ToolError("cannot open a window with OpenGL 4.1 core: " + gGlfwError);
    glfwMakeContextCurrent(window_);
    glfwSwapInterval(options_.noVsync ? 0 : 1);
    if (!gladLoadGL(glfwGetProcAddress)) throw toolkit::ToolError("cannot load OpenGL in the window's context");
    keepLoadedLibraries();

    glfwSetWindowUserPointer(window_, this);
    // Installed before ImGui's, which calls it after its own.
    glfwSetKeyCallback(window_, [](GLFWwindow* window, int key, int, int action, int mods) {
        if (action == GLFW_PRESS)
            static_cast<Session*>(glfwGetWindowUserPointer(window))->keys_.push_back({key, mods});
    });

    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    // No imgui.ini: a session leaves no files behind that the user did not ask for.
    ImGui::GetIO().IniFilename = nullptr;
    ImGui::StyleColorsDark();
    ImGui_ImplGlfw_InitForOpenGL(window_, true);
    ImGui_ImplOpenGL3_Init("#version 410 core");
    imgui_ = true;
}

int Session::run() {
    bpm_ = options_.bpm;
    panelShown_ = !options_.hidePanel;
    overlayShown_ = !options_.hideOverlay;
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
    std::vector<toolkit::ParameterSetting> settings = startSettings(options_.style, options_.parameters,
                                                                    plugin_->parameters);
    SettingsPlan lookPlan;
    if (!options_.look.empty()) {
        lookPlan = planLookFile(options_.look, plugin_->parameters);
        lookPath_ = options_.look;
    }
    if (!options_.record.empty()) {
        checkRecordingName(options_.record);
        confirmRecordingOverwrite(options_.record, options_.overwrite);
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
    openWindow(windowW, windowH);
    if (options_.fullscreen) toggleFullscreen();

    host_ = std::make_unique<LivePluginHost>(*plugin_, width, height);
    panel_ = std::make_unique<PanelView>(buildPanel(host_->records()));
    panelGeneration_ = host_->metadataGeneration();
    // The built-in plug-in shares this process's GL table, so its calls can be counted; its first instance has
    // (re)loaded that table, so the counter goes in after it.
    if (plugin_->inProcess) {
        glcount::install();
        counting_ = true;
    }
    feeder_ = std::make_unique<FrameFeeder>(source);
    if (options_.soakSeconds > 0) soak_ = std::make_unique<SoakDriver>(plugin_->parameters, options_.soakLog);
    if (!options_.audioIn.empty()) audioIn_ = std::make_unique<AudioInput>(options_.audioIn, options_.audioGain);

    // Choices go in after a first frame, as a user's would; a look's values after the frame that loads its
    // choices' presets.
    SettingsPlan startPlan = planSettings(settings);
    for (const auto& setting : lookPlan.now) startPlan.now.insert(startPlan.now.begin(), setting);
    startPlan.afterNextFrame.insert(startPlan.afterNextFrame.begin(), lookPlan.afterNextFrame.begin(),
                                    lookPlan.afterNextFrame.end());
    start_ = Clock::now();
    lastFrame_ = start_;
    if (!lookPlan.keyedNames.empty()) notify(keysNotice(options_.look, lookPlan.keyedNames));
    frame();
    apply(startPlan.now);
    pendingSettings_ = startPlan.afterNextFrame;
    if (!options_.record.empty()) startRecording(options_.record);

    const double quitAfter = options_.soakSeconds > 0 ? options_.soakSeconds : options_.quitAfter;
    while (!glfwWindowShouldClose(window_) && !gStopRequested) {
        if (quitAfter > 0 && now() >= quitAfter) break;
        frame();
    }
    stopRecording();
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

void Session::apply(const std::vector<toolkit::ParameterSetting>& settings) {
    for (const toolkit::ParameterSetting& setting : settings) {
        if (setting.isText)
            host_->setText(setting.index, setting.text);
        else
            host_->setValue(setting.index, setting.value);
    }
}

void Session::showPluginMessages() {
    std::vector<std::string> messages;
    {
        std::lock_guard<std::mutex> lock(pluginMessages_->mutex);
        messages.swap(pluginMessages_->pending);
    }
    for (std::string& message : messages) {
        notices_.push_back({std::move(message), now() + 4.0});
        while (notices_.size() > 4) notices_.pop_front();
    }
}

void Session::notify(const std::string& text, bool error) {
    std::fprintf(error ? stderr : stdout, "morvanith-live: %s\n", text.c_str());
    std::fflush(error ? stderr : stdout);
    notices_.push_back({text, now() + 4.0});
    while (notices_.size() > 4) notices_.pop_front();
}

void Session::frame() {
    glfwPollEvents();
    const Clock::time_point frameStart = Clock::now();
    const double seconds = secondsBetween(start_, frameStart);

    for (const auto& [key, mods] : keys_) handleKey(key, mods);
    keys_.clear();

    if (feeder_->take(live_)) {
        host_->upload(live_.rgba);
        haveFrame_ = true;
    } else if (const std::optional<std::string> error = feeder_->error()) {
        // A source that fails before its first frame ends the session; later, the last picture stays up.
        if (!haveFrame_) throw toolkit::ToolError(*error);
        if (!sourceFailed_) notify(*error, true);
        sourceFailed_ = true;
    }
    if (audioIn_) {
        audioIn_->spectrum(spectrum_);
    } else {
        spectrum_ = live_.spectrum;
    }
    if (soak_)
        soak_->step(seconds, [&](FFUInt32 index, float value) { host_->setValue(index, value); },
                    [] { return SoakSample{0.0, residentKilobytes(), countGLObjects()}; });

    const BeatInfo beat{static_cast<float>(bpm_), livePhase(seconds, bpm_, downbeat_)};
    // When the window shows the picture at exactly its size, the plug-in draws straight into the window, as it
    // would into any host's framebuffer: no copy of the picture is needed.
    int fbW = 0, fbH = 0;
    glfwGetFramebufferSize(window_, &fbW, &fbH);
    direct_ = !bypass_ && fbW == host_->width() && fbH == host_->height();
    glFinish();
    const Clock::time_point pluginStart = Clock::now();
    const FrameResult result =
        host_->process(seconds, beat, spectrum_.empty() ? nullptr : spectrum_.data(), direct_);
    glFinish();
    const double pluginSeconds = secondsBetween(pluginStart, Clock::now());
    const bool ok = result.ok;
    if (!result.stateChanges.empty() && result.stateChanges != stateWarning_) {
        notify("the plug-in left GL state changed: " + result.stateChanges, true);
        stateWarning_ = result.stateChanges;
    }
    if (host_->metadataGeneration() != panelGeneration_) {
        // The plug-in renamed, hid or showed a parameter, or changed an option list.
        panel_ = std::make_unique<PanelView>(buildPanel(host_->records()));
        panelGeneration_ = host_->metadataGeneration();
    }
    showPluginMessages();
    if (ok != !frameFailed_) {
        frameFailed_ = !ok;
        if (frameFailed_) notify("the plug-in failed a frame (FF_PROCESS_OPENGL): showing the input", true);
    }
    if (!pendingSettings_.empty()) {
        apply(pendingSettings_);
        pendingSettings_.clear();
    }

    if (!direct_ || frameFailed_) drawPicture(shownFramebuffer());
    // A take that cannot be written any further stops now, not when the user next presses R.
    if (recorder_ && recorder_->failed()) stopRecording();
    if (recorder_) recorder_->offer(seconds - recordStart_, readPicture());
    if (snapshotRequested_) {
        snapshotRequested_ = false;
        snapshot();
    }
    drawInterface();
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
    glfwSwapBuffers(window_);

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
    int fbW = 0, fbH = 0;
    glfwGetFramebufferSize(window_, &fbW, &fbH);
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
    return (bypass_ || frameFailed_) && host_->takesInput() ? host_->inputFramebuffer() : host_->outputFramebuffer();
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

void Session::drawInterface() {
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplGlfw_NewFrame();
    ImGui::NewFrame();
    places_.clear();
    if (panelShown_) drawPanelWindow();
    drawOverlay();
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

void Session::drawPanelWindow() {
    const ImGuiIO& io = ImGui::GetIO();
    ImGui::SetNextWindowPos(ImVec2(0, 0), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(kPanelWidth, io.DisplaySize.y), ImGuiCond_FirstUseEver);
    if (io.DisplaySize.x != panelDisplay_.x || io.DisplaySize.y != panelDisplay_.y) {
        if (panelDisplay_.x > 0.0f) {
            const PanelPoint at = panelPositionInside(panelAt_, panelSize_, {io.DisplaySize.x, io.DisplaySize.y});
            ImGui::SetNextWindowPos(ImVec2(at.x, at.y), ImGuiCond_Always);
        }
        panelDisplay_ = {io.DisplaySize.x, io.DisplaySize.y};
    }
    ImGui::SetNextWindowBgAlpha(0.85f);
    ImGui::Begin(plugin_->identity.name.c_str());
    ImGui::PushItemWidth(-150.0f);
    const auto place = [&](const char* name) {
        const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
        places_.push_back({name, static_cast<int>(min.x), static_cast<int>(min.y), static_cast<int>(max.x - min.x),
                           static_cast<int>(max.y - min.y)});
    };

    float bpm = static_cast<float>(bpm_);
    if (ImGui::InputFloat("BPM", &bpm, 1.0f, 10.0f, "%.1f", ImGuiInputTextFlags_EnterReturnsTrue))
        bpm_ = std::clamp(static_cast<double>(bpm), TapTempo::kMinimumBpm, TapTempo::kMaximumBpm);
    place("BPM");
    ImGui::SameLine();
    if (ImGui::Button("Tap")) tap();
    place("Tap");
    if (ImGui::Button(recorder_ ? "Stop recording" : "Record")) toggleRecording();
    place("Record");
    ImGui::SameLine();
    if (ImGui::Button("Snapshot")) snapshotRequested_ = true;
    place("Snapshot");
    ImGui::SameLine();
    ImGui::Checkbox("Source", &bypass_);
    place("Source");

    char look[512];
    std::snprintf(look, sizeof look, "%s", lookPath_.c_str());
    if (ImGui::InputText("Look file", look, sizeof look)) lookPath_ = look;
    place("Look file");
    if (ImGui::Button("Save look")) saveLook(lookPath_);
    place("Save look");
    ImGui::SameLine();
    if (ImGui::Button("Load look")) loadLook(lookPath_);
    place("Load look");
    ImGui::Separator();

    panel_->draw(*host_, places_);
    ImGui::PopItemWidth();
    const ImVec2 panelAt = ImGui::GetWindowPos(), panelSize = ImGui::GetWindowSize();
    panelAt_ = {panelAt.x, panelAt.y};
    panelSize_ = {panelSize.x, panelSize.y};
    places_.push_back({"panel", static_cast<int>(panelAt.x), static_cast<int>(panelAt.y),
                       static_cast<int>(panelSize.x), static_cast<int>(panelSize.y)});
    ImGui::End();
}

void Session::drawOverlay() {
    const ImGuiIO& io = ImGui::GetIO();
    const double t = now();
    while (!notices_.empty() && notices_.front().second < t) notices_.pop_front();
    const bool warn = frameFailed_ || !notices_.empty();
    if (!overlayShown_ && !warn && !recorder_) return;
    ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x - 10, 10), ImGuiCond_Always, ImVec2(1, 0));
    ImGui::SetNextWindowBgAlpha(0.6f);
    ImGui::Begin("##overlay", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoInputs |
                     ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav);
    if (overlayShown_) {
        ImGui::Text("%.1f fps   plug-in %.2f ms", fps_, pluginMs_);
        if (counting_)
            ImGui::Text("GL calls/frame %.0f", glCalls_);
        else
            ImGui::TextUnformatted("GL calls/frame: n/a (plug-in file)");
        ImGui::Text("BPM %.1f   %dx%d", bpm_, host_->width(), host_->height());
        if (!stateWarning_.empty()) ImGui::TextColored(ImVec4(1, 0.7f, 0.2f, 1), "GL state: %s", stateWarning_.c_str());
    }
    if (recorder_) ImGui::TextColored(ImVec4(1, 0.2f, 0.2f, 1), "REC %s", recorder_->path().c_str());
    if (frameFailed_) ImGui::TextColored(ImVec4(1, 0.3f, 0.3f, 1), "Plug-in frame failed: showing the input");
    for (const auto& notice : notices_) ImGui::TextUnformatted(notice.first.c_str());
    ImGui::End();
}

void Session::handleKey(int key, int mods) {
    if (ImGui::GetIO().WantTextInput) return;
    const bool control = (mods & GLFW_MOD_CONTROL) != 0;
    switch (key) {
    case GLFW_KEY_TAB: panelShown_ = !panelShown_; break;
    case GLFW_KEY_I: overlayShown_ = !overlayShown_; break;
    case GLFW_KEY_F: toggleFullscreen(); break;
    case GLFW_KEY_ESCAPE:
        if (fullscreen_) toggleFullscreen();
        break;
    case GLFW_KEY_T: tap(); break;
    case GLFW_KEY_R: toggleRecording(); break;
    case GLFW_KEY_B: bypass_ = !bypass_; break;
    case GLFW_KEY_S:
        if (control)
            saveLook(lookPath_);
        else
            snapshotRequested_ = true;
        break;
    case GLFW_KEY_L:
        if (control) loadLook(lookPath_);
        break;
    case GLFW_KEY_Q:
        if (control) glfwSetWindowShouldClose(window_, GLFW_TRUE);
        break;
    default: break;
    }
}

void Session::tap() {
    if (const std::optional<double> bpm = tapTempo_.tap(now())) {
        bpm_ = *bpm;
        downbeat_ = tapTempo_.downbeat().value_or(0.0);
        char text[64];
        std::snprintf(text, sizeof text, "tempo %.1f BPM", bpm_);
        notify(text);
    }
}

void Session::toggleFullscreen() {
    if (fullscreen_) {
        glfwSetWindowMonitor(window_, nullptr, windowedX_, windowedY_, windowedW_, windowedH_, 0);
        fullscreen_ = false;
        return;
    }
    int count = 0;
    GLFWmonitor** monitors = glfwGetMonitors(&count);
    const int wanted = options_.fullscreen.value_or(0);
    if (count == 0) {
        notify("no monitor to go full screen on", true);
        return;
    }
    if (wanted >= count) notify("there is no monitor " + std::to_string(wanted) + ": using monitor 0", true);
    GLFWmonitor* monitor = monitors[wanted < count ? wanted : 0];
    const GLFWvidmode* mode = glfwGetVideoMode(monitor);
    glfwGetWindowPos(window_, &windowedX_, &windowedY_);
    glfwGetWindowSize(window_, &windowedW_, &windowedH_);
    glfwSetWindowMonitor(window_, monitor, 0, 0, mode->width, mode->height, mode->refreshRate);
    fullscreen_ = true;
}

// Runs once the frame's picture is drawn and before the panel goes over it.
void Session::snapshot() {
    const std::vector<uint8_t> rgba = readPicture();
    const std::time_t wall = std::time(nullptr);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::localtime(&wall));
    const std::string path = freeTakeName(options_.snapshotFolder, std::string("morvanith-live-") + stamp, "png");
    try {
        toolkit::StagedOutputs file;
        toolkit::writePng(file.stage(path), rgba.data(), host_->width(), host_->height(), 3);
        file.commit();
        notify("snapshot " + path);
    } catch (const std::exception& failure) {
        notify(std::string("snapshot failed: ") + failure.what(), true);
    }
}

void Session::toggleRecording() {
    if (recorder_) {
        stopRecording();
        return;
    }
    std::string path = options_.record;
    if (path.empty() || recordCount_ > 0) {
        const std::time_t wall = std::time(nullptr);
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::localtime(&wall));
        path = freeTakeName(options_.snapshotFolder, std::string("morvanith-live-") + stamp, "mp4");
    }
    startRecording(path);
}

void Session::startRecording(const std::string& path) {
    try {
        recorder_ = std::make_unique<Recorder>(path, host_->width(), host_->height(), toolkit::Rational{30, 1});
        recordStart_ = now();
        ++recordCount_;
        notify("recording " + path);
    } catch (const std::exception& failure) {
        notify(std::string("cannot record: ") + failure.what(), true);
    }
}

void Session::stopRecording() {
    if (!recorder_) return;
    std::unique_ptr<Recorder> recorder = std::move(recorder_);
    try {
        recorder->finish();
        notify("recorded " + recorder->path() + " (" + std::to_string(recorder->framesWritten()) + " frames)");
    } catch (const std::exception& failure) {
        notify(failure.what(), true);
    }
}

void Session::saveLook(const std::string& path) {
    try {
        const toolkit::Look look = lookToSave(
            lookOfValues(
                plugin_->parameters.records(), [&](FFUInt32 i) { return host_->value(i); },
                [&](FFUInt32 i) { return host_->text(i); }),
            path);
        toolkit::saveLookFile(path, look, plugin_->identity.name + " look");
        notify("saved look " + path);
    } catch (const std::exception& failure) {
        notify(std::string("cannot save the look: ") + failure.what(), true);
    }
}

void Session::loadLook(const std::string& path) {
    try {
        const SettingsPlan plan = planLookFile(path, plugin_->parameters);
        apply(plan.now);
        pendingSettings_ = plan.afterNextFrame;
        notify("loaded look " + path);
        if (!plan.keyedNames.empty()) notify(keysNotice(path, plan.keyedNames));
    } catch (const std::exception& failure) {
        notify(std::string("cannot load the look: ") + failure.what(), true);
    }
}

void Session::writeState(bool force) {
    if (options_.stateFile.empty()) return;
    const double t = now();
    if (!force && t - lastStateWrite_ < 0.1) return;
    lastStateWrite_ = t;
    SessionFlags flags;
    flags.bpm = bpm_;
    flags.panelShown = panelShown_;
    flags.overlayShown = overlayShown_;
    flags.recording = recorder_ != nullptr;
    flags.bypass = bypass_;
    flags.frameFailed = frameFailed_;
    flags.frames = frames_;
    flags.sourceLoops = feeder_ ? feeder_->loops() : 0;
    for (float magnitude : host_->lastSpectrum()) flags.spectrumPeak = std::max(flags.spectrumPeak, magnitude);
    std::string state = formatState(
        plugin_->parameters.records(), [&](FFUInt32 i) { return host_->value(i); },
        [&](FFUInt32 i) { return host_->text(i); }, [&](FFUInt32 i) { return host_->display(i); }, flags, places_);
    if (state == lastState_) return;
    if (replaceFile(options_.stateFile, state)) lastState_ = std::move(state);
}

}  // namespace

int runLive(const LiveOptions& options) {
    Session session(options);
    return session.run();
}

}  // namespace live
