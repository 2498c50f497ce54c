#include "render_options.h"

#include "toolkit/png_outputs.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>

namespace render {
namespace {

std::string lowerExtension(const std::string& path) {
    const size_t dot = path.find_last_of('.');
    const size_t slash = path.find_last_of('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string extension = path.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

constexpr const char* kDescription =
    "morvanith-render: puts a video, a still image or the built-in test scene through the Morvanith paint\n"
    "effect (or any FFGL 2.x effect) as an FFGL host would, and writes a video, PNG frames or one PNG.\n"
    "\n"
    "The built-in plug-in runs on the video's frame clock: a render is the same on every run and every\n"
    "machine. A plug-in file given with --plugin keeps its own clock, so its frames are handed over in real\n"
    "time (paced on the wall clock at --fps): such a render takes as long as the clip, and a machine too\n"
    "slow for real time gives the plug-in larger time steps.\n"
    "\n"
    "Sound (the input's, or --audio FILE) drives the plug-in's \"Audio FFT\" buffer: per frame a 4096-sample\n"
    "Hann-windowed FFT at 44100 Hz, centred on the frame's time, as 2048 magnitudes scaled so that a\n"
    "full-scale sine reads 1 in its bin, times --audio-gain. Set \"Audio Flow\" above 0 to see it.\n";

}  // namespace

std::optional<FrameSize> parseSize(const std::string& text) {
    const size_t x = text.find_first_of("xX");
    if (x == std::string::npos || x == 0 || x + 1 >= text.size()) return std::nullopt;
    const auto whole = [](const std::string& part) -> std::optional<int> {
        if (part.empty() || part.size() > 5 ||
            !std::all_of(part.begin(), part.end(), [](unsigned char c) { return std::isdigit(c); }))
            return std::nullopt;
        const int value = std::stoi(part);
        if (value < 1 || value > 16384) return std::nullopt;
        return value;
    };
    const std::optional<int> width = whole(text.substr(0, x));
    const std::optional<int> height = whole(text.substr(x + 1));
    if (!width || !height) return std::nullopt;
    return FrameSize{*width, *height};
}

std::optional<OutputKind> outputKindFor(const std::string& path) {
    const std::string extension = lowerExtension(path);
    if (extension == "mp4" || extension == "mov" || extension == "mkv") return OutputKind::Video;
    if (extension == "png") return isSequencePattern(path) ? OutputKind::PngSequence : OutputKind::SinglePng;
    return std::nullopt;
}

std::optional<int> parseOptions(int argc, char** argv, RenderOptions& options) {
    CLI::App app(kDescription, "morvanith-render");
    app.get_formatter()->column_width(34);

    app.add_option("input", options.input,
                   "Video or image file (any format ffmpeg reads); none renders the built-in test scene");
    app.add_option("-o,--output", options.output,
                   "Output: FILE.mp4 / .mov / .mkv (H.264, with the input's sound), DIR/name_%05d.png (one PNG "
                   "per frame) or FILE.png (one frame, see --frame)")
        ->capture_default_str();
    app.add_option("--frame", options.frame, "The frame FILE.png shows (0 is the first); default: the last")
        ->check(CLI::NonNegativeNumber);
    app.add_option("--contact-sheet", options.contactSheet, "Also write a PNG of evenly spaced frames");
    app.add_option("--sheet-tiles", options.sheetTiles, "Frames on the contact sheet")
        ->check(CLI::Range(1, 64))
        ->capture_default_str();

    app.add_option("--style", options.style, "Style preset by name, e.g. \"Smoke\" (see --list-params)");
    app.add_option("--quality", options.quality,
                   "The plug-in's canvas quality: Draft, Normal, High or Full (\"Quality\")");
    app.add_option("--opacity", options.opacity, "Effect opacity 0..1 (\"FX Opacity\")");
    app.add_option("-p,--param", options.parameters,
                   "\"NAME=VALUE\" by the parameter's own name, in its own units or choice name, e.g. "
                   "\"Flow Scale=3.5\" or \"Beat Reveal=4 Beats\"; repeatable, applied after --style")
        ->allow_extra_args(false);
    app.add_flag("--list-params", options.listParameters, "Print the plug-in's parameters and exit");
    app.add_option("--plugin", options.plugin,
                   "An FFGL 2.x effect file to use instead of the built-in Morvanith (loaded with dlopen; "
                   "frames paced in real time on the wall clock, see above)");

    std::string rate;
    app.add_option("--fps", rate, "Frame rate, e.g. 30 or 30000/1001; default: the input's, or 30");
    app.add_option("--frames", options.frames, "Number of frames to render")->check(CLI::PositiveNumber);
    app.add_option("--duration", options.duration, "Seconds to render (default: the whole input, or 4 s)")
        ->check(CLI::PositiveNumber)
        ->excludes("--frames");
    std::string size;
    app.add_option("--size", size, "Render size WIDTHxHEIGHT; default: the input's, or 960x540");
    app.add_option("--bpm", options.bpm,
                   "Tempo: sends the bar phase of each frame's time (FF_SET_BEATINFO), so \"Beat Reveal\" lands "
                   "on the beat; without it the plug-in's beat runs free")
        ->check(CLI::Range(1.0, 999.0));

    app.add_option("--audio", options.audio, "Sound file that drives \"Audio FFT\" (and goes into the video)");
    app.add_option("--audio-gain", options.audioGain, "Multiplies the spectrum sent to the plug-in")
        ->check(CLI::Range(0.0, 1000.0))
        ->capture_default_str();

    app.add_option("--crf", options.crf, "H.264 quality (x264 CRF, lower is better)")
        ->check(CLI::Range(0, 51))
        ->capture_default_str();
    app.add_option("--preset", options.preset, "x264 speed preset")
        ->check(CLI::IsMember({"ultrafast", "superfast", "veryfast", "faster", "fast", "medium", "slow", "slower",
                               "veryslow"}))
        ->capture_default_str();
    app.add_flag("-q,--quiet", options.quiet, "No progress output");

    try {
        app.parse(argc, argv);
        if (!rate.empty()) {
            options.frameRate = parseRate(rate);
            if (!options.frameRate) throw CLI::ValidationError("--fps", "not a frame rate: " + rate);
        }
        if (!size.empty()) {
            options.size = parseSize(size);
            if (!options.size) throw CLI::ValidationError("--size", "needs WIDTHxHEIGHT (1 to 16384), not " + size);
        }
        const std::optional<OutputKind> kind = outputKindFor(options.output);
        if (!kind)
            throw CLI::ValidationError("--output", "cannot tell what to write from '" + options.output +
                                                       "': use .mp4, .mov, .mkv or .png");
        options.outputKind = *kind;
        if (options.frame && options.outputKind != OutputKind::SinglePng)
            throw CLI::ValidationError("--frame", "only applies to a single PNG output");
        if (!options.contactSheet.empty() && lowerExtension(options.contactSheet) != "png")
            throw CLI::ValidationError("--contact-sheet", "needs a .png file");
    } catch (const CLI::ParseError& error) {
        const int code = app.exit(error);
        return code == 0 ? 0 : 2;
    }
    return std::nullopt;
}

}  // namespace render
