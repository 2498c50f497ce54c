// Per-frame cost of the framework and the paint effect on this machine's GL, measured side by side in
// one run so that ratios hold even on a busy machine. Prints medians; asserts nothing.
#include "effect/morvanith_params.h"
#include "ffgl/plugin_definition.h"
#include "framework/audio_analysis.h"
#include "framework/frame_clock.h"
#include "framework/fx_plugin.h"
#include "framework/monotonic_clock.h"
#include "gpu/half_float_probe.h"
#include "gpu/output.h"
#include "toolkit/standard_options.h"
#include "ffglhost/gl_call_counter.h"
#include "ffglhost/headless_gl.h"
#include "ffglhost/host_framebuffer.h"
#include "ffglhost/host_textures.h"
#include "ffglhost/plugin_instance.h"
#include "ffglhost/plugin_library.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// The plug-in's entry point, linked into this program so the paint cases can drive it through
// PluginLibrary::fromEntryPoints.
extern "C" FFMixed plugMain(FFUInt32 functionCode, FFMixed inputValue, FFInstanceID instanceID);

namespace {

using Clock = std::chrono::steady_clock;

// Frames advance 1/60 s each, whatever the wall clock says, so every measured frame is a steady one.
int64_t benchTimeNs = 1'000'000'000;
// Installed as the framework's clock; each frame lambda calls nextFrameTime first, so the effect
// sees 16,666,667 ns between frames.
int64_t benchClock() { return benchTimeNs; }
void nextFrameTime() { benchTimeNs += 16'666'667; }

// Takes a copy, since it sorts; with an even count it returns the upper middle sample, the third
// of four. Callers always pass at least 3 samples.
double median(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

// Median wall time of `frame` in ms, each sample ending in glFinish so that GPU work is included.
double timeFrames(int warmUp, int frames, const std::function<void()>& frame)
{
    // Warm-up frames run and finish but are not recorded, so one-off costs of the first frames
    // stay out of the median.
    for (int i = 0; i < warmUp; ++i) {
        frame();
        glFinish();
    }
    std::vector<double> samples;
    for (int i = 0; i < frames; ++i) {
        const auto start = Clock::now();
        frame();
        glFinish();
        samples.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    return median(samples);
}

// Median CPU time of `frame` alone (GL work left queued, finished outside the timing).
double timeSubmission(int frames, const std::function<void()>& frame)
{
    std::vector<double> samples;
    for (int i = 0; i < frames; ++i) {
        const auto start = Clock::now();
        frame();
        // The clock stops before glFinish, so only the CPU cost of issuing the calls counts;
        // glFinish still runs each time so queued work does not spill into the next sample.
        // Samples here are microseconds, not milliseconds.
        samples.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        glFinish();
    }
    return median(samples);
}

// GL calls the plug-in makes in one steady frame; the host's own binding is done before counting.
uint64_t glCallsPerFrame(const ffglhost::HostFramebuffer& output, const std::function<void()>& frame)
{
    ffglhost::bindAsHostTarget(output);
    frame();  // settle
    // Bound again after the settling frame so the host's binding happens outside the counting
    // Scope and only the plug-in's calls are counted.
    ffglhost::bindAsHostTarget(output);
    glcount::Scope counting;
    // MORVANITH_BENCH_CALLS set to any value also records each call and prints the summary.
    glcount::recordCallLog(std::getenv("MORVANITH_BENCH_CALLS") != nullptr);
    frame();
    if (std::getenv("MORVANITH_BENCH_CALLS"))
        std::printf("%s\n", glcount::summary().c_str());
    return glcount::total();
}

// The framework with an effect that never gets ready: every frame is the pass-through fallback.
class PassThrough final : public fx::FxPlugin {
public:
    PassThrough() : fx::FxPlugin(fx::EffectDescriptor{nullptr, 0, false, true}) {}
    // Returning false keeps the effect from ever becoming ready, so processOpenGL measures the
    // framework's fallback alone.
    bool buildEffect() override { return false; }
    void releaseEffect() override {}
    void renderEffect(const fx::FrameContext&) override {}
};

std::vector<uint8_t> testPicture(int width, int height)
{
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
            // Red grows across, green grows upwards, and blue alternates in 64-pixel checkers;
            // x·255/width stays below 255 because x < width, for example 1919·255/1920 = 254.
            p[0] = static_cast<uint8_t>(x * 255 / width);
            p[1] = static_cast<uint8_t>(y * 255 / height);
            p[2] = static_cast<uint8_t>(((x / 64 + y / 64) & 1) * 200);
            p[3] = 255;
        }
    return rgba;
}

struct HostSetup {
    ffglhost::InputTexture input;
    ffglhost::HostFramebuffer output;

    HostSetup(int width, int height)
    {
        // The input texture and framebuffer are created and released together, one pair for each
        // size the bench uses.
        input = ffglhost::createInputTexture({width, height, 0, 0, {0, 0, 0, 255}}, testPicture(width, height));
        output = ffglhost::createHostFramebuffer(width, height);
    }
    ~HostSetup()
    {
        ffglhost::releaseInputTexture(input);
        ffglhost::releaseHostFramebuffer(output);
    }
};

// The read-back of a renderer whose half-float stores round to nearest, for the effect's probe on an
// instance's first frame: that instance then keeps half-float canvases whatever this renderer does.
void GLAD_API_PTR readRoundedHalf(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void* pixels)
{
    // Ignores every argument and writes four equal floats, one RGBA float pixel, into `pixels`.
    const float rounded = 0.5f + 1.0f / 2048.0f;
    const float values[4] = {rounded, rounded, rounded, rounded};
    std::memcpy(pixels, values, sizeof values);
}

const char* describe(gpu::HalfFloatStores stores)
{
    switch (stores) {
    case gpu::HalfFloatStores::RoundToNearest: return "round to nearest: RGBA16F canvases";
    case gpu::HalfFloatStores::TruncateTowardZero: return "truncate: RGBA32F canvases";
    case gpu::HalfFloatStores::Unknown: break;
    }
    // An unknown result is reported with RGBA16F canvases, the same as round to nearest.
    return "unknown: RGBA16F canvases";
}

void printRow(const char* name, double ms, double baseline)
{
    // The ratio is against the 1920x1080 pass-through time, for the 3840x2160 case too.
    std::printf("  %-40s %9.2f ms  %7.2fx pass-through\n", name, ms, ms / baseline);
}

const char kHelp[] =
    "Usage: morvanith-bench [FRAMES]\n"
    "Measures the per-frame cost of the plug-in framework and the paint effect on this machine's OpenGL, side\n"
    "by side in one run so that the ratios hold on a busy machine, and prints the median of FRAMES frames\n"
    "(default 21, at least 3) for each case. It asserts nothing.\n"
    "\n"
    "Options:\n"
    "  -h, --help     print this help and exit\n"
    "      --version  print the version and exit\n";

} // namespace

int main(int argc, char** argv)
{
    if (const std::optional<int> answered = toolkit::answerStandardOptions(argc, argv, "morvanith-bench", kHelp))
        return *answered;
    // atoi gives 0 for a non-number, so a bad argument becomes the minimum of 3 frames.
    const int frames = argc > 1 ? std::max(3, std::atoi(argv[1])) : 21;
    std::string error;
    auto gl = ffglhost::HeadlessGL::create({}, error);
    // Every GL call below needs this context, so the bench stops when none can be made.
    if (!gl) {
        std::fprintf(stderr, "morvanith-bench: %s\n", error.c_str());
        return 1;
    }
    // From here the framework reads benchTimeNs as its clock; the source is cleared at the end.
    fx::setClockSource(benchClock);
    std::printf("%s, %d frames per figure (median)\n\n", gl->rendererString().c_str(), frames);

    // Framework arithmetic alone: clocks and spectrum analysis, no GL.
    {
        std::vector<ffgl::RelaxedFloat> spectrum(fx::kSpectrumSize, ffgl::RelaxedFloat(0.25f));
        fx::FrameClock clock;
        double now = 1.0;
        constexpr int kBatch = 10000;
        std::vector<double> samples;
        // Batches of 10,000 frames lift the nanosecond cost well above the clock's resolution; 15
        // batches give the median per-frame figure, with `now` stepping 1/60 s each frame.
        for (int round = 0; round < 15; ++round) {
            const auto start = Clock::now();
            for (int i = 0; i < kBatch; ++i) {
                fx::FrameContext frame{};
                now += 1.0 / 60.0;
                const double step = fx::advanceFrameClock(clock, now, frame);
                fx::advanceBeatClock(clock, 128.0f, 0.0f, step, frame);
                fx::analyseSpectrum(spectrum.data(), frame);
            }
            samples.push_back(std::chrono::duration<double, std::nano>(Clock::now() - start).count() / kBatch);
        }
        std::printf("Framework arithmetic per frame (clocks + spectrum analysis): %.0f ns\n", median(samples));
    }

    HostSetup hd(1920, 1080);
    PassThrough passThrough;
    passThrough.initGL(FFGLViewportStruct{0, 0, 1920, 1080});
    FFGLTextureStruct inputRecord = hd.input.ffgl;
    FFGLTextureStruct* inputs[] = {&inputRecord};
    // One input, the test picture, drawn into the host framebuffer.
    ProcessOpenGLStruct record{1, inputs, hd.output.framebuffer};
    const auto passThroughFrame = [&] {
        nextFrameTime();
        passThrough.processOpenGL(&record);
    };
    ffglhost::bindAsHostTarget(hd.output);
    const double passThroughMs = timeFrames(3, frames, passThroughFrame);
    const double passThroughSubmitUs = timeSubmission(frames, passThroughFrame);
    const uint64_t passThroughCalls = glCallsPerFrame(hd.output, passThroughFrame);
    passThrough.deInitGL();

    // The half-float probe the effect runs once per instance set-up, with a blit program of its own here.
    gpu::ShaderProgram probeBlit;
    GLuint probeVao = 0;
    gpu::buildProgram(probeBlit, gpu::kBlitFragment);
    gpu::createFullscreenVao(probeVao);
    gpu::HalfFloatStores stores = gpu::HalfFloatStores::Unknown;
    // Timed like a frame; the result of the last run is kept for describe() in the report and the
    // headings below.
    const double probeMs = timeFrames(1, frames, [&] { stores = gpu::probeHalfFloatStores(probeBlit, probeVao); });
    probeBlit.release();
    gpu::releaseFullscreenVao(probeVao);
    // The host target is bound again after the probe's drawing, before the paint cases.
    ffglhost::bindAsHostTarget(hd.output);

    std::printf("Pass-through frame 1920x1080: %.2f ms (CPU side of the frame: %.1f us, %llu GL calls)\n",
                passThroughMs, passThroughSubmitUs, static_cast<unsigned long long>(passThroughCalls));
    std::printf("Half-float probe, once per instance set-up: %.2f ms; this renderer's half-float stores %s\n\n",
                probeMs, describe(stores));

    auto plugin = ffglhost::PluginLibrary::fromEntryPoints(plugMain);
    struct Case {
        const char* name;
        int width;
        int height;
        int quality;
    };
    const Case cases[] = {
        {"paint 1920x1080, Draft 640", 1920, 1080, 0},
        {"paint 1920x1080, Normal 960", 1920, 1080, 1},
        {"paint 1920x1080, High 1280", 1920, 1080, 2},
        {"paint 1920x1080, Full 1920", 1920, 1080, 3},
        {"paint 3840x2160, Full 1920", 3840, 2160, 3},
    };
    std::printf("Paint effect through plugMain (default style \"Oil Smear\"):\n");
    uint64_t steadyCalls = 0;
    for (const Case& c : cases) {
        HostSetup host(c.width, c.height);
        auto instance = ffglhost::PluginInstance::instantiate(
            *plugin, FFGLViewportStruct{0, 0, static_cast<FFUInt32>(c.width), static_cast<FFUInt32>(c.height)});
        if (!instance) {
            std::fprintf(stderr, "morvanith-bench: the plug-in refused an instance\n");
            return 1;
        }
        // Quality is a float parameter, so the case's level is passed as 0.0 to 3.0.
        plugin->setFloatParameter(instance->id(), morvanith::kQuality, static_cast<float>(c.quality));
        FFGLTextureStruct paintInput = host.input.ffgl;
        const std::vector<FFGLTextureStruct*> paintInputs{&paintInput};
        const auto frame = [&] {
            nextFrameTime();
            plugin->processOpenGL(instance->id(), paintInputs, host.output.framebuffer);
        };
        ffglhost::bindAsHostTarget(host.output);
        printRow(c.name, timeFrames(3, frames, frame), passThroughMs);
        // The call count is taken once, for Normal at 1920x1080, after that case's timing on the
        // same instance.
        if (c.quality == 1 && c.width == 1920)
            steadyCalls = glCallsPerFrame(host.output, frame);
    }
    std::printf("\nSteady paint frame: %llu GL calls by the plug-in\n", static_cast<unsigned long long>(steadyCalls));

    // The canvases this renderer gets against the half-float ones a renderer that rounds gets, frames of the
    // two instances taken in turn so that a change of load on the machine hits both alike.
    std::printf("\nCanvas formats, 1920x1080, frames of two instances in turn (%s here):\n", describe(stores));
    // Two instances share one input and output; the first builds with the real read-back and the
    // second with readRoundedHalf in its place, so one gets this renderer's canvases and the other
    // half-float ones.
    for (int quality : {1, 3}) {
        HostSetup host(1920, 1080);
        std::vector<ffglhost::PluginInstance> instances;
        for (int n = 0; n < 2; ++n) {
            auto instance = ffglhost::PluginInstance::instantiate(*plugin, FFGLViewportStruct{0, 0, 1920, 1080});
            if (!instance) {
                std::fprintf(stderr, "morvanith-bench: the plug-in refused an instance\n");
                return 1;
            }
            plugin->setFloatParameter(instance->id(), morvanith::kQuality, static_cast<float>(quality));
            instances.push_back(std::move(*instance));
        }
        FFGLTextureStruct paintInput = host.input.ffgl;
        const std::vector<FFGLTextureStruct*> paintInputs{&paintInput};
        const auto frameOf = [&](const ffglhost::PluginInstance& instance) {
            nextFrameTime();
            plugin->processOpenGL(instance.id(), paintInputs, host.output.framebuffer);
        };
        ffglhost::bindAsHostTarget(host.output);
        frameOf(instances[0]);
        const PFNGLREADPIXELSPROC readPixels = glad_glReadPixels;
        // Swapped only for the second instance's first frame and restored right after, so every
        // later frame of both instances reads back normally.
        glad_glReadPixels = &readRoundedHalf;  // the second instance's first frame builds and probes
        frameOf(instances[1]);
        glad_glReadPixels = readPixels;
        std::vector<double> chosen, half, ratios;
        // Three extra rounds run and are dropped as warm-up, leaving `frames` pairs.
        for (int i = 0; i < frames + 3; ++i) {
            double pair[2] = {};
            for (int turn = 0; turn < 2; ++turn) {
                // With i even instance 0 goes first, with i odd instance 1 does, so going first or
                // second weighs on both alike.
                const int which = (i + turn) % 2;  // who goes first alternates too
                const auto start = Clock::now();
                frameOf(instances[static_cast<size_t>(which)]);
                glFinish();
                // Stored by instance, not by turn: pair[0] is always this renderer's canvases and
                // pair[1] the half-float ones.
                pair[which] = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            }
            if (i < 3)
                continue;
            chosen.push_back(pair[0]);
            half.push_back(pair[1]);
            // The median of ratios taken pair by pair follows the two instances under the same
            // load, which the ratio of two separate medians does not.
            ratios.push_back(pair[0] / pair[1]);
        }
        std::printf("  %-12s this renderer's canvases %8.2f ms, RGBA16F %8.2f ms, median ratio of pairs %.3f\n",
                    quality == 1 ? "Normal 960" : "Full 1920", median(chosen), median(half), median(ratios));
    }
    // Clears the clock source set at the start before the program exits.
    fx::setClockSource(nullptr);
    return 0;
}
