// ffgl-frames PLUGIN_FILE OUTPUT_FILE [--frames N] [--size WIDTHxHEIGHT] [--set INDEX=VALUE]... [--gl MAJOR.MINOR]
// Loads an FFGL effect as a host would, in a headless context, and renders N frames of a fixed input picture
// paced so that the plug-in's own clock takes the same steps on every run. Writes the frames' raw RGBA8 pixels
// one after another (rows bottom first) and prints a hash of each, so that runs on different platforms or
// builds can be compared byte for byte.
#include "input_picture.h"
#include "paced_frames.h"

#include "toolkit/standard_options.h"

#include "ffglhost/headless_gl.h"
#include "ffglhost/host_framebuffer.h"
#include "ffglhost/host_textures.h"
#include "ffglhost/plugin_instance.h"
#include "ffglhost/plugin_library.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

// The parsed command line; defaults hold for any flag not given, settings keeps (host index,
// value) pairs in command-line order, and context stays default-constructed unless --gl sets it.
struct Options {
    std::string plugin;
    std::string output;
    int frames = 8;
    int width = 192;
    int height = 108;
    std::vector<std::pair<FFUInt32, float>> settings;
    ffglhost::ContextRequest context;
};

// Takes argv[1] and argv[2] as the two files and the rest as flag-value pairs; an unknown flag, a
// value that does not scan or fails its check, or a flag left without a value gives nullopt, which
// main turns into exit 2. For example 'a.so out.raw --size 64x32 --set 2=0.5' sets width 64,
// height 32 and one setting (2, 0.5).
std::optional<Options> parse(int argc, char** argv)
{
    if (argc < 3)
        return std::nullopt;
    Options options;
    options.plugin = argv[1];
    options.output = argv[2];
    // Stepping two at a time while i + 1 < argc never reads past argv; a lone trailing flag is
    // left to the check after the loop.
    for (int i = 3; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        const char* value = argv[i + 1];
        // A repeated flag overwrites the earlier value, except --set, which adds one more pair
        // each time.
        if (flag == "--frames" && std::sscanf(value, "%d", &options.frames) == 1 && options.frames > 0)
            continue;
        if (flag == "--size" && std::sscanf(value, "%dx%d", &options.width, &options.height) == 2 &&
            options.width > 0 && options.height > 0)
            continue;
        // Only a valid --gl turns on capAtRequested, asking for a context that reports exactly the
        // requested version.
        if (flag == "--gl" && std::sscanf(value, "%d.%d", &options.context.major, &options.context.minor) == 2 &&
            options.context.major > 0 && options.context.minor >= 0) {
            options.context.capAtRequested = true;
            continue;
        }
        unsigned index = 0;
        float setting = 0.0f;
        if (flag == "--set" && std::sscanf(value, "%u=%f", &index, &setting) == 2) {
            options.settings.emplace_back(FFUInt32(index), setting);
            continue;
        }
        return std::nullopt;
    }
    // An odd count of trailing arguments, e.g. argc 4 with one flag and no value, skips the loop
    // entirely and is caught here.
    if ((argc - 3) % 2 != 0)
        return std::nullopt;
    return options;
}

// 64-bit FNV-1a: starting from the FNV offset basis, each byte is XORed in and then multiplied by
// the FNV prime; unsigned wrap-around makes the result identical on every platform.
uint64_t fnv1a(const std::vector<uint8_t>& bytes)
{
    uint64_t hash = 14695981039346656037ull;
    for (uint8_t byte : bytes)
        hash = (hash ^ byte) * 1099511628211ull;
    return hash;
}

const char kHelp[] =
    "Usage: ffgl-frames PLUGIN_FILE OUTPUT_FILE [--frames N] [--size WIDTHxHEIGHT] [--set INDEX=VALUE]...\n"
    "       [--gl MAJOR.MINOR]\n"
    "Loads an FFGL effect file as a host does, in a headless OpenGL context, and renders N frames of a fixed\n"
    "input picture, paced so that the plug-in's own clock takes the same steps on every run. Writes the\n"
    "frames' raw RGBA8 pixels one after another (rows bottom first) to OUTPUT_FILE and prints a hash of each,\n"
    "so that two builds or platforms can be compared byte for byte.\n"
    "\n"
    "Exit status: 0 when every frame rendered, 1 on an error (printed), 2 on wrong usage, 3 when the machine\n"
    "was too busy to pace the frames (run again).\n"
    "\n"
    "Options:\n"
    "      --frames N            frames to render (default 8)\n"
    "      --size WIDTHxHEIGHT   input and output size in pixels (default 192x108)\n"
    "      --set INDEX=VALUE     set the parameter at host index INDEX before the first frame (repeatable)\n"
    "      --gl MAJOR.MINOR      render in a context that reports exactly this OpenGL version, as an older\n"
    "                            driver would (Mesa; set MESA_GLSL_VERSION_OVERRIDE to cap GLSL as well)\n"
    "  -h, --help                print this help and exit\n"
    "      --version             print the version and exit\n";

// Returns 1 so that callers can return fail(...) directly as the exit status.
int fail(const std::string& message)
{
    std::fprintf(stderr, "ffgl-frames: %s\n", message.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (const std::optional<int> answered = toolkit::answerStandardOptions(argc, argv, "ffgl-frames", kHelp))
        return *answered;
    const std::optional<Options> parsed = parse(argc, argv);
    if (!parsed) {
        std::fprintf(stderr, "usage: ffgl-frames PLUGIN_FILE OUTPUT_FILE [--frames N] [--size WIDTHxHEIGHT] "
                             "[--set INDEX=VALUE]... [--gl MAJOR.MINOR]\n");
        return 2;
    }
    const Options& options = *parsed;

    std::string error;
    std::unique_ptr<ffglhost::HeadlessGL> gl = ffglhost::HeadlessGL::create(options.context, error);
    if (!gl)
        return fail("no GL context: " + error);
    std::unique_ptr<ffglhost::PluginLibrary> plugin = ffglhost::PluginLibrary::open(options.plugin, error);
    if (!plugin)
        return fail(error);
    if (plugin->initialise() != ffgl::kSuccess)
        return fail("the plug-in refuses to initialise");

    // Stays 0 unless a frame fails or the output file does not close (1), or the pacing is lost
    // (3); the pacing check runs last, so 3 overrides 1.
    int status = 0;
    {
        const FFGLViewportStruct viewport{0, 0, FFUInt32(options.width), FFUInt32(options.height)};
        std::optional<ffglhost::PluginInstance> instance = ffglhost::PluginInstance::instantiate(*plugin, viewport);
        if (!instance)
            return fail("the plug-in refuses an instance");
        // Settings go in command-line order before the first frame, so an index given twice ends
        // at its last value.
        for (const auto& [index, value] : options.settings)
            if (plugin->setFloatParameter(instance->id(), index, value) != ffgl::kSuccess)
                return fail("parameter " + std::to_string(index) + " refuses " + std::to_string(value));

        ffglhost::InputTextureDesc desc;
        desc.width = options.width;
        desc.height = options.height;
        ffglhost::InputTexture input = ffglhost::createInputTexture(desc, frames::inputPicture(options.width, options.height));
        ffglhost::HostFramebuffer output = ffglhost::createHostFramebuffer(options.width, options.height);
        std::FILE* file = std::fopen(options.output.c_str(), "wb");
        // The three results are checked together; an opened file is closed first, and the message
        // names the file only when opening it is what failed.
        if (!input.texture || !ffglhost::isComplete(output) || !file) {
            if (file)
                std::fclose(file);
            return fail(file ? "cannot make the host's textures" : "cannot write '" + options.output + "'");
        }

        std::printf("%s: %d frames of %dx%d, %s, OpenGL %s\n", options.plugin.c_str(), options.frames,
                    options.width, options.height, gl->rendererString().c_str(), gl->versionString().c_str());
        // Default pacing starts frames 0.3 s apart, so 8 frames take at least 2.1 s. Each drawn
        // frame is read back, appended and hashed in the callback, so the file holds exactly the
        // frames that were reported.
        const bool paced = frames::sendPacedFrames(
            *plugin, instance->id(), input, output, options.frames, {}, [&](const frames::PacedFrame& frame) {
                // Each frame adds width * height * 4 bytes, e.g. 192 * 108 * 4 = 82944 at the
                // default size.
                const std::vector<uint8_t> pixels = ffglhost::readPixelsRGBA8(output);
                std::fwrite(pixels.data(), 1, pixels.size(), file);
                std::printf("frame %d  gap %.3f s  result %s  fnv1a %016" PRIx64 "\n", frame.index, frame.gap,
                            frame.result == ffgl::kSuccess ? "success" : "FAIL", fnv1a(pixels));
                // A failed frame does not stop the run: its pixels are still written and later
                // frames are still rendered.
                if (frame.result != ffgl::kSuccess)
                    status = 1;
            });
        if (std::fclose(file) != 0)
            status = fail("cannot write '" + options.output + "'");
        // sendPacedFrames returns false only after reporting the out-of-window frame, so the file
        // ends with that frame.
        if (!paced) {
            std::fprintf(stderr, "ffgl-frames: the machine was too busy to keep the frames paced; run again\n");
            status = 3;
        }
        ffglhost::releaseInputTexture(input);
        ffglhost::releaseHostFramebuffer(output);
    }
    plugin->deinitialise();
    return status;
}
