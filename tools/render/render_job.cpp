#include "render_job.h"

#include "toolkit/audio_spectrum.h"
#include "toolkit/bounded_queue.h"
#include "toolkit/frame_host.h"
#include "toolkit/frame_sink.h"
#include "toolkit/frame_source.h"
#include "toolkit/frame_timing.h"
#include "toolkit/loaded_plugin.h"
#include "toolkit/media_probe.h"
#include "toolkit/png_outputs.h"
#include "progress.h"
#include "toolkit/render_error.h"
#include "toolkit/video_encoder.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace render {

std::atomic<bool> gInterrupted{false};

namespace {

constexpr double kDefaultSeconds = 4.0;  // the test scene and stills
constexpr FrameSize kSceneSize{960, 540};
constexpr Rational kDefaultRate{30, 1};
constexpr size_t kQueueDepth = 3;

// What the render reads: where the pictures and the sound come from, at what size, rate and length.
struct InputPlan {
    enum class Kind { Scene, Still, Video } kind = Kind::Scene;
    std::string path;
    SourceFormat format;
    int64_t frames = 0;         // expected; a video may end sooner
    bool framesLimited = false;  // the user asked for a length (or the input has none of its own)
    std::string soundPath;
    std::string soundCodec;
    int soundChannels = 0;
};

InputPlan planInput(const RenderOptions& options) {
    InputPlan plan;
    std::optional<MediaInfo> media;
    if (!options.input.empty()) {
        media = probeMedia(options.input);
        if (!media->video) throw RenderError("'" + options.input + "' has no picture (no video stream)");
        plan.kind = media->isStill ? InputPlan::Kind::Still : InputPlan::Kind::Video;
        plan.path = options.input;
        plan.format.width = media->video->width;
        plan.format.height = media->video->height;
        if (plan.format.width < 1 || plan.format.height < 1)
            throw RenderError("cannot tell the picture size of '" + options.input + "'; give --size");
    } else {
        plan.format.width = kSceneSize.width;
        plan.format.height = kSceneSize.height;
    }
    if (options.size) {
        plan.format.width = options.size->width;
        plan.format.height = options.size->height;
    }

    if (options.frameRate) {
        plan.format.frameRate = *options.frameRate;
    } else if (plan.kind == InputPlan::Kind::Video) {
        if (!media->video->frameRate.valid())
            throw RenderError("cannot tell the frame rate of '" + options.input + "'; give --fps");
        plan.format.frameRate = media->video->frameRate;
    } else {
        plan.format.frameRate = kDefaultRate;
    }
    const double rate = plan.format.frameRate.value();

    plan.framesLimited = true;
    if (options.frames) {
        plan.frames = *options.frames;
    } else if (options.duration) {
        plan.frames = std::max<int64_t>(1, std::llround(*options.duration * rate));
    } else if (plan.kind == InputPlan::Kind::Video) {
        const double seconds = media->video->duration > 0.0 ? media->video->duration : media->duration;
        plan.frames = std::max<int64_t>(1, std::llround(seconds * rate));
        plan.framesLimited = seconds <= 0.0;
    } else {
        plan.frames = std::llround(kDefaultSeconds * rate);
    }
    if (options.outputKind == OutputKind::SinglePng && options.frame) {
        plan.frames = *options.frame + 1;
        plan.framesLimited = true;
    }

    if (!options.audio.empty()) {
        const MediaInfo sound = probeMedia(options.audio);
        if (!sound.audio) throw RenderError("'" + options.audio + "' has no sound (no audio stream)");
        plan.soundPath = options.audio;
        plan.soundCodec = sound.audio->codec;
        plan.soundChannels = sound.audio->channels;
    } else if (media && media->audio) {
        plan.soundPath = options.input;
        plan.soundCodec = media->audio->codec;
        plan.soundChannels = media->audio->channels;
    }
    return plan;
}

std::vector<ParameterSetting> resolveSettings(const RenderOptions& options, const ParameterTable& table) {
    std::vector<ParameterSetting> settings;
    if (!options.style.empty()) settings.push_back(table.resolve("Style", options.style));
    if (!options.quality.empty()) settings.push_back(table.resolve("Quality", options.quality));
    if (options.opacity) {
        char value[32];
        std::snprintf(value, sizeof value, "%.9g", static_cast<double>(*options.opacity));
        settings.push_back(table.resolve("FX Opacity", value));
    }
    for (const std::string& assignment : options.parameters) {
        const auto [name, value] = splitAssignment(assignment);
        settings.push_back(table.resolve(name, value));
    }
    return settings;
}

struct SourceFrame {
    int64_t index = 0;
    std::vector<uint8_t> rgba;
    std::vector<float> spectrum;  // empty without sound
};

struct FinishedFrame {
    int64_t index = 0;
    std::vector<uint8_t> rgba;
};

// Buffers go round the pipeline instead of being allocated per frame: a frame is megabytes, and fresh
// allocations of that size are fresh pages for the kernel to fault in every time.
class BufferPool {
public:
    std::vector<uint8_t> take() {
        std::lock_guard<std::mutex> lock(mutex_);
        if (free_.empty()) return {};
        std::vector<uint8_t> buffer = std::move(free_.back());
        free_.pop_back();
        return buffer;
    }
    void give(std::vector<uint8_t> buffer) {
        std::lock_guard<std::mutex> lock(mutex_);
        free_.push_back(std::move(buffer));
    }

private:
    std::mutex mutex_;
    std::vector<std::vector<uint8_t>> free_;
};

// The first failure of any stage, kept to be rethrown on the calling thread.
class FirstError {
public:
    void keep(std::exception_ptr error) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!error_) error_ = error;
    }
    void rethrow() {
        std::lock_guard<std::mutex> lock(mutex_);
        if (error_) std::rethrow_exception(error_);
    }

private:
    std::mutex mutex_;
    std::exception_ptr error_;
};

void checkInterrupted() {
    if (gInterrupted.load()) throw RenderError("interrupted; nothing written");
}

std::string destinationText(const RenderOptions& options) {
    std::string text = options.output;
    if (!options.contactSheet.empty()) text += " and " + options.contactSheet;
    return text;
}

}  // namespace

std::string listParameters(const RenderOptions& options) { return describePlugin(*loadPlugin(options.plugin)); }

RenderReport runRender(const RenderOptions& options) {
    std::unique_ptr<LoadedPlugin> plugin = loadPlugin(options.plugin);
    HostSettings host;
    host.parameters = resolveSettings(options, plugin->parameters);
    const InputPlan plan = planInput(options);
    host.width = plan.format.width;
    host.height = plan.format.height;
    host.frameRate = plan.format.frameRate;
    host.bpm = options.bpm;

    // Outputs first: an unwritable destination fails before any work is done.
    std::vector<std::unique_ptr<FrameSink>> sinks;
    switch (options.outputKind) {
        case OutputKind::Video: {
            VideoEncoding encoding;
            encoding.path = options.output;
            encoding.width = host.width;
            encoding.height = host.height;
            encoding.frameRate = host.frameRate;
            encoding.crf = options.crf;
            encoding.preset = options.preset;
            encoding.soundPath = plan.soundPath;
            encoding.soundCodec = plan.soundCodec;
            encoding.duration = static_cast<double>(plan.frames) / host.frameRate.value();
            sinks.push_back(std::make_unique<VideoEncoder>(encoding));
            break;
        }
        case OutputKind::PngSequence:
            sinks.push_back(std::make_unique<PngSequence>(options.output, host.width, host.height));
            break;
        case OutputKind::SinglePng:
            sinks.push_back(
                std::make_unique<SingleFramePng>(options.output, host.width, host.height, plan.frames - 1));
            break;
    }
    if (!options.contactSheet.empty())
        sinks.push_back(std::make_unique<ContactSheet>(options.contactSheet, host.width, host.height, plan.frames,
                                                       options.sheetTiles));

    Progress::Style style = Progress::Style::Quiet;
    if (!options.quiet) style = isatty(STDERR_FILENO) ? Progress::Style::Bar : Progress::Style::Lines;
    Progress progress(stderr, style, plan.frames);

    BoundedQueue<SourceFrame> decoded(kQueueDepth);
    BoundedQueue<FinishedFrame> rendered(kQueueDepth);
    BufferPool pool;
    FirstError firstError;
    const auto abandonAll = [&] {
        decoded.abandon();
        rendered.abandon();
    };

    // GL lives on this thread, so the host is made here, before the stages start.
    std::unique_ptr<FrameHost> frameHost;
    try {
        frameHost = std::make_unique<FrameHost>(*plugin, host);
    } catch (...) {
        progress.abandon();
        throw;
    }
    const bool withSound = !plan.soundPath.empty() && frameHost->takesSpectrum();
    if (!options.audio.empty() && !frameHost->takesSpectrum() && !options.quiet)
        std::fprintf(stderr, "morvanith-render: note: the plug-in has no FFT parameter; --audio only goes into "
                             "the video\n");

    std::thread reader([&] {
        try {
            std::unique_ptr<FrameSource> source;
            if (plan.kind == InputPlan::Kind::Scene)
                source = openTestScene(plan.format);
            else if (plan.kind == InputPlan::Kind::Still)
                source = openStill(plan.path, plan.format);
            else
                source = openVideo(plan.path, plan.format, plan.framesLimited ? plan.frames : 0);
            std::unique_ptr<AudioWindow> sound;
            std::unique_ptr<SpectrumAnalyser> analyser;
            std::vector<float> window(kFftSize);
            if (withSound) {
                sound = std::make_unique<AudioWindow>(openSoundFile(plan.soundPath, plan.soundChannels));
                analyser = std::make_unique<SpectrumAnalyser>();
            }
            const bool bounded = plan.kind != InputPlan::Kind::Video || plan.framesLimited;
            for (int64_t index = 0; !bounded || index < plan.frames; ++index) {
                checkInterrupted();
                SourceFrame frame;
                frame.index = index;
                frame.rgba = pool.take();
                if (!source->read(index, frame.rgba)) break;
                if (sound) {
                    sound->at(frameTime(index, plan.format.frameRate), window.data());
                    frame.spectrum.resize(kSpectrumBins);
                    analyser->analyse(window.data(), options.audioGain, frame.spectrum.data());
                }
                if (!decoded.push(std::move(frame))) return;
            }
            decoded.close();
        } catch (...) {
            firstError.keep(std::current_exception());
            abandonAll();
        }
    });

    int64_t written = 0;
    std::thread writer([&] {
        try {
            while (std::optional<FinishedFrame> frame = rendered.pop()) {
                for (auto& sink : sinks) sink->write(frame->index, frame->rgba);
                pool.give(std::move(frame->rgba));
                ++written;
                progress.frameDone();
            }
        } catch (...) {
            firstError.keep(std::current_exception());
            abandonAll();
        }
    });

    try {
        const auto pass = [&](int64_t index, std::vector<uint8_t>& pixels) {
            return rendered.push(FinishedFrame{index, std::move(pixels)});
        };
        bool open = true;
        while (open) {
            std::optional<SourceFrame> frame = decoded.pop();
            if (!frame) break;
            std::vector<uint8_t> finished = pool.take();
            const std::optional<int64_t> done =
                frameHost->render(frame->index, frame->rgba, frame->spectrum.empty() ? nullptr : frame->spectrum.data(),
                                  finished);
            pool.give(std::move(frame->rgba));
            if (done)
                open = pass(*done, finished);
            else
                pool.give(std::move(finished));
        }
        for (;;) {
            std::vector<uint8_t> finished = pool.take();
            const std::optional<int64_t> done = frameHost->drain(finished);
            if (!done || !open) break;
            open = pass(*done, finished);
        }
        rendered.close();
    } catch (...) {
        firstError.keep(std::current_exception());
        abandonAll();
    }
    reader.join();
    writer.join();
    RenderReport report;
    report.renderer = frameHost->rendererName();
    frameHost.reset();
    try {
        checkInterrupted();
        firstError.rethrow();
        if (written == 0) throw RenderError("'" + plan.path + "' gave no frames; nothing written");
        for (auto& sink : sinks) sink->finish();
    } catch (...) {
        progress.abandon();
        throw;
    }
    progress.finish(destinationText(options));
    report.frames = written;
    return report;
}

}  // namespace render
