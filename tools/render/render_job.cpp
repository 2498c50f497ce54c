#include "tools/built_in_plugin.h"
#include "render_job.h"
#include "commit_gate.h"

#include "toolkit/parameter_listing.h"
#include "render_plan.h"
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
#include "toolkit/tool_error.h"
#include "toolkit/staged_outputs.h"
#include "toolkit/video_encoder.h"

#include <cerrno>
#include <csignal>
#include <chrono>
#include <cstring>
#include <cmath>
#include <cstdio>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace render {

using namespace toolkit;

std::atomic<int> gStopSignal{0};

namespace {

constexpr size_t kQueueDepth = 3;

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
    if (gStopSignal.load()) throw ToolError("interrupted; nothing written");
}

std::string destinationText(const RenderOptions& options) {
    std::string text = options.output == "-" ? "standard output" : options.output;
    if (!options.contactSheet.empty()) text += " and " + options.contactSheet;
    return text;
}

std::vector<std::unique_ptr<FrameSink>> openSinks(const RenderOptions& options, const InputPlan& input,
                                                  StagedOutputs& outputs) {
    std::vector<std::unique_ptr<FrameSink>> sinks;
    const int width = input.format.width;
    const int height = input.format.height;
    switch (options.outputKind) {
        case OutputKind::Video: {
            VideoEncoding encoding;
            encoding.path = options.output;
            encoding.codec = videoCodecOf(options);
            encoding.pipeFormat = options.format;
            encoding.settings.quality = options.crf;
            encoding.settings.preset = options.preset;
            encoding.width = width;
            encoding.height = height;
            encoding.frameRate = input.format.frameRate;
            encoding.soundPath = input.soundPath;
            encoding.soundCodec = input.soundCodec;
            encoding.soundStart = input.soundStart;
            encoding.duration = static_cast<double>(input.frames) / input.format.frameRate.value();
            sinks.push_back(std::make_unique<VideoEncoder>(encoding, outputs));
            break;
        }
        case OutputKind::PngSequence:
            sinks.push_back(std::make_unique<PngSequence>(outputs, options.output, width, height));
            break;
        case OutputKind::SinglePng:
            sinks.push_back(std::make_unique<SingleFramePng>(outputs, options.output, width, height, input.frames - 1));
            break;
    }
    if (!options.contactSheet.empty())
        sinks.push_back(std::make_unique<ContactSheet>(outputs, options.contactSheet, width, height, input.frames,
                                                       options.sheetTiles));
    return sinks;
}

// Where the --progress stream goes: standard output, a file, or nowhere.
struct ProgressStream {
    FILE* file = nullptr;
    bool owned = false;
    explicit ProgressStream(const std::string& path) {
        if (path.empty()) return;
        if (path == "-") {
            file = stdout;
            return;
        }
        file = std::fopen(path.c_str(), "w");
        if (!file) throw ToolError("cannot write the progress to '" + path + "': " + std::strerror(errno));
        owned = true;
    }
    ~ProgressStream() {
        if (owned) std::fclose(file);
    }
};

}  // namespace

std::string listParameters(const RenderOptions& options) {
    return toolkit::listParameters(options.plugin, "morvanith-render", tools::builtInPlugin(), options.json);
}

RenderReport runRender(const RenderOptions& options) {
    const std::optional<toolkit::Look> look = readLook(options);
    std::unique_ptr<LoadedPlugin> plugin =
        loadPlugin(options.plugin, "morvanith-render", tools::builtInPlugin());
    const RenderPlan plan = planRender(options, *plugin, look);
    const InputPlan& input = plan.input;
    confirmOverwrite(options, existingOutputs(options, plan));
    checkInterrupted();
    if (options.verbose) std::fputs(describePlan(options, plan, plugin->parameters).c_str(), stderr);

    HostSettings host;
    host.parameters = plan.settings;
    host.tracks = plan.tracks;
    host.width = input.format.width;
    host.height = input.format.height;
    host.frameRate = input.format.frameRate;
    host.bpm = options.bpm;

    ProgressStream progressStream(options.progress);
    StagedOutputs outputs;
    for (const std::string& output : plan.outputs) outputs.makeFolders(output);
    std::vector<std::unique_ptr<FrameSink>> sinks = openSinks(options, input, outputs);

    Progress::Style style = Progress::Style::Quiet;
    if (!options.quiet) style = isatty(STDERR_FILENO) ? Progress::Style::Bar : Progress::Style::Lines;
    Progress progress(stderr, style, input.frames);
    progress.streamTo(progressStream.file, input.format.frameRate);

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
    const bool withSound = !input.soundPath.empty() && frameHost->takesSpectrum();
    if (!options.audio.empty() && !frameHost->takesSpectrum() && !options.quiet)
        std::fprintf(stderr, "morvanith-render: note: the plug-in has no FFT parameter; --audio only goes into "
                             "the video\n");

    int64_t decodedFrames = 0;
    std::string endProblem;
    std::string soundProblem;
    std::thread reader([&] {
        try {
            std::unique_ptr<FrameSource> source;
            if (input.kind == InputPlan::Kind::Scene)
                source = openTestScene(input.format);
            else if (input.kind == InputPlan::Kind::Still)
                source = openStill(input.path, input.format);
            else
                source = openVideo(input.path, input.format, input.framesLimited ? input.frames : 0);
            std::unique_ptr<AudioWindow> sound;
            std::unique_ptr<SpectrumAnalyser> analyser;
            std::vector<float> window(kFftSize);
            if (withSound) {
                sound = std::make_unique<AudioWindow>(
                    openSoundFile(input.soundPath, input.soundChannels, input.soundStart));
                analyser = std::make_unique<SpectrumAnalyser>();
            }
            const bool bounded = input.kind != InputPlan::Kind::Video || input.framesLimited;
            for (int64_t index = 0; !bounded || index < input.frames; ++index) {
                checkInterrupted();
                SourceFrame frame;
                frame.index = index;
                frame.rgba = pool.take();
                if (!source->read(index, frame.rgba)) {
                    endProblem = source->endProblem();
                    break;
                }
                ++decodedFrames;
                if (sound) {
                    sound->at(frameTime(index, input.format.frameRate), window.data());
                    frame.spectrum.resize(kSpectrumBins);
                    analyser->analyse(window.data(), options.audioGain, frame.spectrum.data());
                }
                if (!decoded.push(std::move(frame))) return;
                // The decoder's complaints so far, kept as they come: the render may end before the sound.
                if (sound && soundProblem.empty()) soundProblem = sound->problem();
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
        if (written == 0) throw ToolError("'" + input.path + "' gave no frames; nothing written");
        for (auto& sink : sinks) sink->finish();
        sinks.clear();
        checkInterrupted();
        passCommitGate();
        outputs.commit();
        // A commit is never cut short, so a stop asked for during it comes too late to keep anything from
        // being written; the user must hear that it was.
        if (const int signal = gStopSignal.load())
            std::fprintf(stderr, "morvanith-render: %s came while the finished outputs were put in place: they "
                                 "are all written\n",
                         signal == SIGINT ? "SIGINT" : "SIGTERM");
    } catch (const ToolError& error) {
        progress.abandon();
        // An encoder that fails on a damaged sound is the input's fault, and the user must look there.
        if (!soundProblem.empty() && options.outputKind == OutputKind::Video)
            throw ToolError("cannot read the sound of '" + input.soundPath + "': " + soundProblem + " (" +
                              error.what() + ")");
        throw;
    } catch (...) {
        progress.abandon();
        throw;
    }
    if (!soundProblem.empty())
        std::fprintf(stderr, "morvanith-render: warning: the sound of '%s' is damaged: %s (its damaged parts "
                             "are silent in the analysis)\n",
                     input.soundPath.c_str(), soundProblem.c_str());
    progress.finish(destinationText(options));
    // Frames of a longer earlier render are the user's to keep or remove: a shorter run does not touch them,
    // and says so, since together they would read as one sequence.
    if (options.outputKind == OutputKind::PngSequence) {
        const std::vector<std::string> older = sequenceFilesFrom(options.output, written);
        if (!older.empty())
            std::fprintf(stderr, "morvanith-render: warning: %zu frames of an earlier render follow these ('%s' to "
                                 "'%s'); they were left as they were\n",
                         older.size(), older.front().c_str(), older.back().c_str());
    }
    // A clip that ends short of its own stated length is truncated or damaged: the render is still what the
    // file holds, but the user must hear of it.
    if (input.kind == InputPlan::Kind::Video) {
        const int64_t promised = input.knownFrames > 0 ? std::min(input.frames, input.knownFrames) : 0;
        if ((promised > 0 && decodedFrames + 1 < promised) || !endProblem.empty())
            std::fprintf(stderr, "morvanith-render: warning: '%s' ended after %lld of its %lld frames%s%s\n",
                         input.path.c_str(), static_cast<long long>(decodedFrames),
                         static_cast<long long>(std::max(promised, input.frames)),
                         endProblem.empty() ? " (the file may be truncated)" : ": ", endProblem.c_str());
        else if (input.framesLimited && decodedFrames < input.frames && !options.quiet)
            std::fprintf(stderr, "morvanith-render: note: '%s' has %lld frames, fewer than the %lld asked for\n",
                         input.path.c_str(), static_cast<long long>(decodedFrames),
                         static_cast<long long>(input.frames));
    }
    report.frames = written;
    return report;
}

}  // namespace render
