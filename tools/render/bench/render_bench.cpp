// morvanith-render-bench [SECONDS]: frames per second of a render of a 1280x720 clip with sound (10 s by
// default), next to (a) ffmpeg decoding and encoding the same clip with nothing in between and (b) the plug-in
// rendering the same frames with no decoding or encoding; then what the other codecs' encoders cost next to
// H.264's, with the same decoding. The clip is made with ffmpeg's test sources first. Prints; asserts nothing.
#include "tools/built_in_plugin.h"
#include "toolkit/frame_host.h"
#include "toolkit/frame_source.h"
#include "toolkit/loaded_plugin.h"
#include "toolkit/tool_error.h"
#include "render_job.h"
#include "toolkit/subprocess.h"
#include "toolkit/standard_options.h"
#include "toolkit/video_encoder.h"

#include <filesystem>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kRate = 30;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void makeClip(const std::string& path, int seconds) {
    int status = 0;
    std::string errors;
    toolkit::runAndCapture({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                           "testsrc2=size=1280x720:rate=30:duration=" + std::to_string(seconds), "-f", "lavfi", "-i",
                           "sine=frequency=55:beep_factor=4:duration=" + std::to_string(seconds), "-c:v", "libx264",
                           "-preset", "veryfast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", path},
                          status, &errors);
    if (status != 0) throw toolkit::ToolError("cannot make the benchmark clip: " + errors);
}

// (a) The tool's own ffmpeg commands with the frames pumped straight from the decoder to the encoder.
double ffmpegAlone(const std::string& clip, const std::string& output, int64_t frames,
                   toolkit::Codec codec = toolkit::Codec::H264) {
    const toolkit::SourceFormat format{kWidth, kHeight, {kRate, 1}, "", 0.0};
    toolkit::VideoEncoding encoding;
    encoding.path = output;
    encoding.codec = codec;
    encoding.width = kWidth;
    encoding.height = kHeight;
    encoding.frameRate = {kRate, 1};
    encoding.soundPath = clip;
    encoding.soundCodec = "aac";
    encoding.duration = static_cast<double>(frames) / kRate;
    const auto start = Clock::now();
    toolkit::Subprocess decoder(toolkit::decoderCommand(clip, format, frames), toolkit::Subprocess::Stream::Null,
                               toolkit::Subprocess::Stream::Pipe);
    toolkit::Subprocess encoder(toolkit::encoderCommand(encoding, output), toolkit::Subprocess::Stream::Pipe,
                               toolkit::Subprocess::Stream::Null);
    std::vector<uint8_t> frame(static_cast<size_t>(kWidth) * kHeight * 4);
    int64_t pumped = 0;
    while (decoder.readFully(frame.data(), frame.size()) == frame.size()) {
        if (!encoder.writeFully(frame.data(), frame.size())) break;
        ++pumped;
    }
    encoder.closeInput();
    if (encoder.wait() != 0 || decoder.wait() != 0 || pumped != frames)
        throw toolkit::ToolError("ffmpeg alone failed: " + encoder.lastErrorLine() + decoder.lastErrorLine());
    return static_cast<double>(frames) / secondsSince(start);
}

// (b) The plug-in on the same frames, uploaded and read back as in a render, with no ffmpeg at all.
double pluginAlone(const std::string& clip, int64_t frames, std::string& renderer) {
    const toolkit::SourceFormat format{kWidth, kHeight, {kRate, 1}, "", 0.0};
    // A second's worth of the clip's own frames, decoded up front and shown in turn.
    std::vector<std::vector<uint8_t>> pictures;
    {
        std::unique_ptr<toolkit::FrameSource> source = toolkit::openVideo(clip, format, kRate);
        std::vector<uint8_t> picture;
        for (int64_t i = 0; source->read(i, picture); ++i) pictures.push_back(picture);
    }
    std::unique_ptr<toolkit::LoadedPlugin> plugin =
        toolkit::loadPlugin("", "morvanith-render-bench", tools::builtInPlugin());
    toolkit::HostSettings settings;
    settings.width = kWidth;
    settings.height = kHeight;
    settings.frameRate = {kRate, 1};
    toolkit::FrameHost host(*plugin, settings);
    renderer = host.rendererName();
    std::vector<uint8_t> finished;
    const auto start = Clock::now();
    for (int64_t i = 0; i < frames; ++i) host.render(i, pictures[static_cast<size_t>(i) % pictures.size()], nullptr, finished);
    while (host.drain(finished)) {
    }
    return static_cast<double>(frames) / secondsSince(start);
}

// (c) The whole tool, in this process, as `morvanith-render CLIP -o OUTPUT` runs it.
double wholeTool(const std::string& clip, const std::string& output, int64_t frames) {
    render::RenderOptions options;
    options.input = clip;
    options.output = output;
    options.quiet = true;
    const auto start = Clock::now();
    const render::RenderReport report = render::runRender(options);
    const double seconds = secondsSince(start);
    if (report.frames != frames)
        throw toolkit::ToolError("the render gave " + std::to_string(report.frames) + " frames, not " +
                                  std::to_string(frames));
    return static_cast<double>(frames) / seconds;
}

}  // namespace

constexpr const char* kUsage =
    "Usage: morvanith-render-bench [SECONDS]\n"
    "\n"
    "Makes a 1280x720 clip with sound of SECONDS (default 10) and measures, side by side in this run:\n"
    "  (a) ffmpeg decoding and encoding it alone (H.264, as morvanith-render does),\n"
    "  (b) the plug-in alone on the same pictures (upload, paint, read back),\n"
    "  (c) morvanith-render, all stages,\n"
    "then (c) against the shared-CPU ceiling 1 / (1/(a) + 1/(b)), the peak memory, and what HAP, HAP Alpha\n"
    "and ProRes 4444 cost to encode next to H.264 with the same decoding. Prints a table; asserts nothing.\n"
    "\n"
    "  -h, --help  Print this and exit\n"
    "  --version   Print the version and exit\n";

int usageError(const std::string& message) {
    toolkit::printError("morvanith-render-bench", message + " (see --help)");
    return 2;
}

int main(int argc, char** argv) {
    if (const std::optional<int> answered = toolkit::answerStandardOptions(argc, argv, "morvanith-render-bench", kUsage))
        return *answered;
    int seconds = 10;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (i > 1 || argument.empty() || argument.find_first_not_of("0123456789") != std::string::npos ||
            argument.size() > 5 || std::atoi(argument.c_str()) < 1)
            return usageError(argument[0] == '-' ? "unknown option '" + argument + "'"
                                                 : "'" + argument + "' is not a number of seconds (1 or more)");
        seconds = std::atoi(argument.c_str());
    }
    const int64_t frames = static_cast<int64_t>(seconds) * kRate;
    std::signal(SIGPIPE, SIG_IGN);
    char folderTemplate[] = "/tmp/morvanith-render-bench-XXXXXX";
    if (!mkdtemp(folderTemplate)) {
        std::perror("morvanith-render-bench: mkdtemp");
        return 1;
    }
    const std::string folder = folderTemplate;
    const std::string clip = folder + "/clip.mp4";
    try {
        std::printf("Clip: %dx%d, %d s at %d fps (%lld frames), H.264 + AAC; x264 preset medium, CRF 18 out\n",
                    kWidth, kHeight, seconds, kRate, static_cast<long long>(frames));
        std::fflush(stdout);
        makeClip(clip, seconds);
        const double io = ffmpegAlone(clip, folder + "/io.mp4", frames);
        std::string renderer;
        const double paint = pluginAlone(clip, frames, renderer);
        const double tool = wholeTool(clip, folder + "/render.mp4", frames);
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        std::printf("GL: %s, %ld cores\n\n", renderer.c_str(), sysconf(_SC_NPROCESSORS_ONLN));
        std::printf("  (a) ffmpeg decode + encode alone              %7.1f fps\n", io);
        std::printf("  (b) plug-in alone (upload, paint, read back)  %7.1f fps\n", paint);
        std::printf("  (c) morvanith-render, all stages              %7.1f fps\n\n", tool);
        std::printf("  render / ffmpeg alone   %.2f\n", tool / io);
        std::printf("  render / plug-in alone  %.2f\n", tool / paint);
        std::printf("  render / slower of (a), (b)  %.2f\n", tool / std::min(io, paint));
        // llvmpipe paints on the same cores that ffmpeg decodes and encodes on: when every stage is CPU work,
        // perfect overlap can only reach the rate at which the cores get through all of it.
        std::printf("  shared-CPU ceiling 1 / (1/(a) + 1/(b)) = %.1f fps; render / ceiling %.2f\n",
                    1.0 / (1.0 / io + 1.0 / paint), tool * (1.0 / io + 1.0 / paint));
        std::printf("  peak resident memory of this process: %.0f MB\n\n", static_cast<double>(usage.ru_maxrss) / 1024.0);
        // The other codecs, with the same decoding and pumping as (a): what choosing them costs.
        std::printf("  encode cost beside (a), decode + encode alone:\n");
        std::printf("    %-12s %7.1f fps  %6.1f ms/frame\n", "h264", io, 1000.0 / io);
        for (const toolkit::Codec codec : {toolkit::Codec::Hap, toolkit::Codec::HapAlpha, toolkit::Codec::ProRes4444}) {
            const double rate = ffmpegAlone(clip, folder + "/codec.mov", frames, codec);
            std::printf("    %-12s %7.1f fps  %6.1f ms/frame  (%+.1f ms/frame against h264)\n",
                        toolkit::codecInfo(codec).name, rate, 1000.0 / rate, 1000.0 / rate - 1000.0 / io);
            std::fflush(stdout);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "morvanith-render-bench: %s\n", error.what());
        std::error_code cleanupError;  // a scratch folder left behind is harmless
        std::filesystem::remove_all(folder, cleanupError);
        return 1;
    }
    std::error_code cleanupError;  // a scratch folder left behind is harmless
    std::filesystem::remove_all(folder, cleanupError);
    return 0;
}
