#include "tools/live/effect_thread.h"

#include "toolkit/audio_spectrum.h"
#include "toolkit/tool_error.h"
#include "ffglhost/gl_call_counter.h"
#include "ffglhost/headless_gl.h"
#include "tools/live/audio_input.h"
#include "tools/live/live_plugin_host.h"
#include "tools/live/tap_tempo.h"

#include <chrono>
#include <stdexcept>

namespace live {
namespace {

using Clock = std::chrono::steady_clock;

// Paced to a display's rate, a fast effect leaves the other core to the window and the source.
constexpr double kPacedFrameSeconds = 1.0 / 60.0;
// Counting GL objects probes every name: often enough for a soak's samples, seldom enough to cost nothing.
constexpr double kObjectCountEvery = 1.0;
// Pixels handed to the window and not yet given back: the window holds one, one is on its way.
constexpr size_t kSparePictures = 3;

double secondsSince(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

}  // namespace

EffectThread::EffectThread(toolkit::LoadedPlugin& plugin, int width, int height, SourceRequest source,
                           std::function<double()> now, bool countCalls, bool paceToDisplay)
    : plugin_(plugin), width_(width), height_(height), source_(std::move(source)), now_(std::move(now)),
      countCalls_(countCalls), paceToDisplay_(paceToDisplay) {
    thread_ = std::thread([this] { run(); });
    std::unique_lock<std::mutex> lock(mutex_);
    started_.wait(lock, [this] { return ready_ || failure_; });
    if (!ready_) {
        const std::string reason = *failure_;
        lock.unlock();
        thread_.join();
        throw toolkit::ToolError(reason);
    }
}

EffectThread::~EffectThread() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
}

void EffectThread::control(const EffectControls& controls) {
    std::lock_guard<std::mutex> lock(mutex_);
    controls_ = controls;
}

std::optional<EffectFrame> EffectThread::take() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::optional<EffectFrame> frame = std::move(newest_);
    newest_.reset();
    return frame;
}

void EffectThread::recycle(std::vector<uint8_t>&& pixels) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (spare_.size() < kSparePictures) spare_.push_back(std::move(pixels));
}

std::optional<std::string> EffectThread::failure() {
    std::lock_guard<std::mutex> lock(mutex_);
    return ready_ ? failure_ : std::nullopt;
}

ParameterReadback EffectThread::readback(const LivePluginHost& host) {
    ParameterReadback readback;
    const std::vector<ffglhost::ParameterRecord>& records = host.records();
    if (!mirror_ || host.metadataGeneration() != publishedGeneration_) readback.records = records;
    publishedGeneration_ = host.metadataGeneration();
    readback.metadataGeneration = host.metadataGeneration();
    readback.values.reserve(records.size());
    readback.texts.reserve(records.size());
    readback.displays.reserve(records.size());
    for (const ffglhost::ParameterRecord& record : records) {
        readback.values.push_back(host.value(record.index));
        readback.texts.push_back(host.text(record.index));
        readback.displays.push_back(host.display(record.index));
    }
    readback.spectrum = host.lastSpectrum();
    readback.appliedThrough = appliedThrough_;
    return readback;
}

void EffectThread::run() {
    std::unique_ptr<ffglhost::HeadlessGL> context;
    try {
        std::string error;
        context = ffglhost::HeadlessGL::create({4, 1}, error);
        if (!context) throw toolkit::ToolError("cannot make an OpenGL context for the plug-in: " + error);
        LivePluginHost host(plugin_, width_, height_);
        takesInput_ = host.takesInput();
        mirror_ = std::make_unique<ParameterMirror>(readback(host));
        // The built-in plug-in shares this process's GL table, so its calls can be counted; its first instance
        // has (re)loaded that table, so the counter goes in after it.
        if (countCalls_) glcount::install();
        FrameFeeder feeder(source_);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ready_ = true;
        }
        started_.notify_all();
        while (!stop_) frame(host, feeder);
    } catch (const std::exception& failure) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            failure_ = failure.what();
        }
        started_.notify_all();
    }
}

void EffectThread::frame(LivePluginHost& host, FrameFeeder& feeder) {
    const Clock::time_point start = Clock::now();
    EffectControls controls;
    EffectFrame made;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        controls = controls_;
        if (!spare_.empty()) {
            made.pixels = std::move(spare_.back());
            spare_.pop_back();
        }
    }
    const double seconds = now_();
    made.seconds = seconds;
    made.number = ++framesMade_;

    for (const ParameterWrite& write : mirror_->takeWrites()) {
        if (write.value)
            host.setValue(write.index, *write.value);
        else
            host.setText(write.index, write.text);
        appliedThrough_ = write.sequence;
        made.arrivalDelays.push_back(seconds - write.queuedAt);
        if (write.queuedAt < previousFrameStart_) ++made.writesLate;
    }
    previousFrameStart_ = seconds;

    if (feeder.take(live_)) {
        host.upload(live_.rgba);
        haveSourceFrame_ = true;
    } else {
        made.sourceError = feeder.error();
    }
    made.haveSourceFrame = haveSourceFrame_;
    made.sourceLoops = feeder.loops();
    if (AudioInput* input = audioIn_.load())
        input->spectrum(spectrum_);
    else
        spectrum_ = live_.spectrum;

    const BeatInfo beat{static_cast<float>(controls.bpm), livePhase(seconds, controls.bpm, controls.downbeat)};
    glFinish();
    const Clock::time_point pluginStart = Clock::now();
    const FrameResult result = host.process(seconds, beat, spectrum_.empty() ? nullptr : spectrum_.data());
    glFinish();
    made.pluginSeconds = secondsSince(pluginStart);
    made.ok = result.ok;
    made.stateChanges = result.stateChanges;
    if (countCalls_) {
        try {
            made.glCalls = static_cast<double>(glcount::total());
        } catch (const std::logic_error&) {
            glcount::install();
        }
        glcount::reset();
    }

    const bool source = (controls.showSource || !result.ok) && host.takesInput();
    made.pixels.resize(static_cast<size_t>(width_) * height_ * 4);
    // The context is this thread's own: nothing else reads its pack state, so it is set, not kept.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, source ? host.inputFramebuffer() : host.outputFramebuffer());
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, made.pixels.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);

    made.parameters = readback(host);
    if (controls.countObjects && seconds - lastObjectCount_ >= kObjectCountEvery) {
        made.objects = countGLObjects();
        lastObjectCount_ = seconds;
    }

    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (newest_) {
            // The window has not taken the last frame: what it carried that the window must still see goes on.
            made.arrivalDelays.insert(made.arrivalDelays.begin(), newest_->arrivalDelays.begin(),
                                      newest_->arrivalDelays.end());
            made.writesLate += newest_->writesLate;
            // A change of the plug-in's parameters (a name, a visibility, an option list) is sent once, with the
            // frame after it: the window must not miss it for having missed that frame.
            if (made.parameters.records.empty()) made.parameters.records = std::move(newest_->parameters.records);
            if (!made.objects) made.objects = newest_->objects;
            if (!made.sourceError) made.sourceError = newest_->sourceError;
            if (spare_.size() < kSparePictures) spare_.push_back(std::move(newest_->pixels));
        }
        newest_ = std::move(made);
    }
    if (paceToDisplay_) {
        const double left = kPacedFrameSeconds - secondsSince(start);
        if (left > 0) std::this_thread::sleep_for(std::chrono::duration<double>(left));
    }
}

}  // namespace live
