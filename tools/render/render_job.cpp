/*
 * Runs one render from parsed options to committed files. It reads the look, loads the plug-in,
 * plans the render and confirms overwrites. It then builds the frame host, the sinks and a
 * progress display and hands them to a RenderPipeline. Every sink writes into a StagedOutputs,
 * which puts files in place only at commit, so a failure or stop before the commit leaves existing
 * files as they were. After a successful commit it warns about damaged sound, leftover sequence
 * frames and short clips.
 */
#include "tools/built_in_plugin.h"
#include "render_job.h"
#include "commit_gate.h"

#include "toolkit/parameter_listing.h"
#include "render_plan.h"
#include "toolkit/frame_host.h"
#include "toolkit/frame_sink.h"
#include "toolkit/loaded_plugin.h"
#include "toolkit/media_probe.h"
#include "toolkit/png_outputs.h"
#include "progress.h"
#include "render_pipeline.h"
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
#include <unistd.h>

namespace render {

using namespace toolkit;

// Written from a signal handler and read on the render thread, and the atomic keeps both accesses
// well defined. A nonzero value holds the signal number: the note after a commit names SIGINT for
// that value and SIGTERM for any other.
std::atomic<int> gStopSignal{0};

namespace {

// Called between steps and handed to the pipeline as its stop check; the thrown ToolError unwinds
// before outputs.commit(), so nothing staged is put in place.
void checkInterrupted() {
    if (gStopSignal.load()) throw ToolError("interrupted; nothing written");
}

// Summary text for the progress display: '-' reads as standard output, and a contact sheet is
// named after the main output, e.g. 'a.mp4 and sheet.png'.
std::string destinationText(const RenderOptions& options) {
    std::string text = options.output == "-" ? "standard output" : options.output;
    if (!options.contactSheet.empty()) text += " and " + options.contactSheet;
    return text;
}

// Makes one sink for the main output and a second one with --contact-sheet; both stage their files
// in `outputs`, so neither appears before the commit.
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
            // The encoder's duration in seconds comes from the planned frame count, e.g. 120
            // frames at 30 fps give 4.0.
            encoding.duration = static_cast<double>(input.frames) / input.format.frameRate.value();
            sinks.push_back(std::make_unique<VideoEncoder>(encoding, outputs));
            break;
        }
        case OutputKind::PngSequence:
            sinks.push_back(std::make_unique<PngSequence>(outputs, options.output, width, height));
            break;
        case OutputKind::SinglePng:
            // Passes the index of the last planned frame, e.g. 120 frames give frame 119.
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
    // An empty path means no stream, and '-' means standard output, which is not closed here. Any
    // other path is opened for writing and closed by the destructor; if it cannot be opened, a
    // ToolError carries errno's text.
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
    // The interrupt check right after this lets a stop that came while the user was asked end the
    // run before any folder is made.
    confirmOverwrite(options, existingOutputs(options, plan.input));
    checkInterrupted();
    if (options.verbose) std::fputs(describePlan(options, plan, plugin->parameters).c_str(), stderr);

    HostSettings host;
    host.parameters = plan.settings;
    host.tracks = plan.tracks;
    host.width = input.format.width;
    host.height = input.format.height;
    host.frameRate = input.format.frameRate;
    host.bpm = options.bpm;

    // Opened before the staged outputs and sinks, so a --progress file that cannot be written
    // fails the run before any frame work.
    ProgressStream progressStream(options.progress);
    StagedOutputs outputs;
    for (const std::string& output : plan.outputs) outputs.makeFolders(output);
    std::vector<std::unique_ptr<FrameSink>> sinks = openSinks(options, input, outputs);

    Progress::Style style = Progress::Style::Quiet;
    // Quiet prints nothing. Otherwise a bar is redrawn in place when standard error is a terminal,
    // and plain lines are written when it is a pipe or file.
    if (!options.quiet) style = isatty(STDERR_FILENO) ? Progress::Style::Bar : Progress::Style::Lines;
    Progress progress(stderr, style, input.frames);
    progress.streamTo(progressStream.file, input.format.frameRate);

    // GL lives on this thread, so the host is made here, before the stages start.
    std::unique_ptr<FrameHost> frameHost;
    try {
        frameHost = std::make_unique<FrameHost>(*plugin, host);
    } catch (...) {
        progress.abandon();
        throw;
    }
    // The spectrum is analysed only when there is a sound to read and the plug-in takes it;
    // --audio given to a plug-in without it still goes into a video, as the note says.
    const bool withSound = !input.soundPath.empty() && frameHost->takesSpectrum();
    if (!options.audio.empty() && !frameHost->takesSpectrum() && !options.quiet)
        std::fprintf(stderr, "morvanith-render: note: the plug-in has no FFT parameter; --audio only goes into "
                             "the video\n");

    PipelineStages stages;
    stages.openSource = [&] {
        const toolkit::PictureKind kind = input.kind == InputPlan::Kind::Scene   ? toolkit::PictureKind::TestScene
                                          : input.kind == InputPlan::Kind::Still ? toolkit::PictureKind::Still
                                                                                 : toolkit::PictureKind::Video;
        std::optional<toolkit::SoundInput> sound;
        if (withSound)
            sound = toolkit::SoundInput{input.soundPath, input.soundChannels, input.soundStart, options.audioGain};
        return std::make_unique<toolkit::AnalysedSource>(
            toolkit::openPictures(kind, input.path, input.format, input.framesLimited ? input.frames : 0),
            input.format.frameRate, sound);
    };
    // Stills, the test scene and limited videos get a fixed frame count; an unlimited video leaves
    // stages.frames as it was.
    if (input.kind != InputPlan::Kind::Video || input.framesLimited) stages.frames = input.frames;
    stages.host = frameHost.get();
    stages.sinks = &sinks;
    stages.checkStop = checkInterrupted;
    stages.frameWritten = [&] { progress.frameDone(); };
    RenderPipeline pipeline(std::move(stages));
    // A pipeline failure is held rather than thrown, so the counts below are still read and the
    // frame host is reset before the error is reported.
    std::exception_ptr failure;
    try {
        pipeline.run();
    } catch (...) {
        failure = std::current_exception();
    }
    const int64_t written = pipeline.writtenFrames();
    const int64_t decodedFrames = pipeline.decodedFrames();
    const std::string& endProblem = pipeline.endProblem();
    const std::string& soundProblem = pipeline.soundProblem();
    RenderReport report;
    // Read before frameHost.reset(), which destroys the host that answers it.
    report.renderer = frameHost->rendererName();
    frameHost.reset();
    try {
        checkInterrupted();
        // A stop outranks a pipeline error, which outranks an empty input; the sinks are finished
        // only after all three checks pass.
        if (failure) std::rethrow_exception(failure);
        if (written == 0) throw ToolError("'" + input.path + "' gave no frames; nothing written");
        for (auto& sink : sinks) sink->finish();
        sinks.clear();
        // The last stop check before the commit; once outputs.commit() starts, a stop can only be
        // reported.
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
        // The error is reworded only for a video output with a recorded sound problem, and the
        // original message is kept in brackets; any other ToolError is rethrown unchanged.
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
        // Looks up sequence files that exist beyond the `written` frames of this run; the warning
        // names the first and last of them.
        const std::vector<std::string> older = sequenceFilesFrom(options.output, written);
        if (!older.empty())
            std::fprintf(stderr, "morvanith-render: warning: %zu frames of an earlier render follow these ('%s' to "
                                 "'%s'); they were left as they were\n",
                         older.size(), older.front().c_str(), older.back().c_str());
    }
    // A clip that ends short of its own stated length is truncated or damaged: the render is still what the
    // file holds, but the user must hear of it.
    if (input.kind == InputPlan::Kind::Video) {
        // The clip's own frame count caps what it promises. With input.frames 300 and knownFrames
        // 250, promised is 250: 240 decoded frames (241 < 250) warn 'ended after 240 of its 300
        // frames', while 249 pass as one frame of slack. Without knownFrames promised is 0, and
        // only an endProblem warns.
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
