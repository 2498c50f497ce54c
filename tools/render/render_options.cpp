/*
 * Defines the command line. parseOptions builds a CLI11 app whose options write straight into
 * RenderOptions, or into local strings that are converted after parsing. Before parsing, '-ss' is
 * rewritten to '--start'. After parsing, leftover arguments are split at '--' and reported as
 * unknown options with suggestions or as surplus arguments. The text of --fps, --size, --fit and
 * --codec is then turned into typed values, and combinations that contradict each other or the
 * output kind are refused, each through a thrown validation error that ends in exit code 2.
 */
#include "render_options.h"

#include "toolkit/codec_texts.h"
#include "toolkit/frame_size.h"
#include "toolkit/number_range_option.h"
#include "toolkit/parameter_settings.h"
#include "toolkit/png_outputs.h"
#include "toolkit/standard_options.h"
#include "toolkit/version.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

namespace render {

using namespace toolkit;
namespace {

// Shown above the option list by --help; the footer below follows the list.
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

constexpr const char* kFooter =
    "\n"
    "Outputs are written whole or not at all: every file of a run appears together when it succeeds, and a\n"
    "run that fails or is interrupted leaves every file that was there before as it was.\n"
    "\n"
    "Exit status: 0 done; 1 the render failed (the reason is the last line on standard error); 2 a usage\n"
    "error; 3 the plug-in crashed (its file and the signal are the last line; no output is changed);\n"
    "130 interrupted by SIGINT (Ctrl-C); 143 stopped by SIGTERM.\n";

// Every long and short name of the app's options, for suggestions.
std::vector<std::string> optionNames(const CLI::App& app) {
    // Collects every long name with '--' and every short name with '-', e.g. both '-o' and
    // '--output', as the candidates closestNames ranks.
    std::vector<std::string> names;
    for (const CLI::Option* option : app.get_options()) {
        for (const std::string& name : option->get_lnames()) names.push_back("--" + name);
        for (const std::string& name : option->get_snames()) names.push_back("-" + name);
    }
    return names;
}

// ValidationError is one of the parser's ParseErrors, so parseOptions catches it with the others.
[[noreturn]] void usageError(const std::string& message) { throw CLI::ValidationError(message); }

}  // namespace

// An explicit --codec wins. Otherwise the default comes from --format for '-o -' or from the
// output's lower-cased extension, and H264 is taken when neither names one.
Codec videoCodecOf(const RenderOptions& options) {
    if (options.codec) return *options.codec;
    const std::optional<Codec> byName =
        options.output == "-" ? defaultPipeCodecFor(options.format) : defaultCodecFor(lowerExtension(options.output));
    return byName.value_or(Codec::H264);
}

std::optional<FrameSize> parseSize(const std::string& text) {
    // Both sides must lie in 1..16384: '1280x720' gives {1280, 720}, and a side outside that range
    // gives nullopt.
    const std::optional<std::pair<int, int>> size = parseWidthByHeight(text, {1, 16384, false});
    if (!size) return std::nullopt;
    return FrameSize{size->first, size->second};
}

// Any extension with a default codec is a video. For PNG, 'out/f_%05d.png' is a sequence and
// 'still.png' is one frame; an extension that is neither gives nullopt, which parseOptions
// reports.
std::optional<OutputKind> outputKindFor(const std::string& path) {
    const std::string extension = lowerExtension(path);
    if (defaultCodecFor(extension)) return OutputKind::Video;
    if (extension == "png") return isSequencePattern(path) ? OutputKind::PngSequence : OutputKind::SinglePng;
    return std::nullopt;
}

std::optional<int> parseOptions(int argc, char** argv, RenderOptions& options) {
    CLI::App app(kDescription, "morvanith-render");
    app.get_formatter()->column_width(34);
    app.footer(kFooter);
    app.set_version_flag("--version", toolkit::versionLine("morvanith-render"), "Print the version and exit");
    // Unknown options are collected rather than refused by the parser, so that the error can name the
    // closest real ones.
    app.allow_extras();

    app.add_option("input", options.input,
                   "Video or image file (any format ffmpeg reads); none renders the built-in test scene");
    app.add_option("-o,--output", options.output,
                   "Output: FILE.mp4 / .mov / .mkv / .webm (a video, with the input's sound; see --codec), "
                   "DIR/name_%05d.png (one PNG per frame, with alpha), FILE.png (one frame, see --frame), or - "
                   "(a video on standard output, see --format). Missing folders are made")
        ->capture_default_str();
    // Kept as text and resolved after parsing, when the output and --format are known and the
    // container can be checked.
    std::string codec;
    app.add_option("--codec", codec, codecHelpText());
    bool printCodecTable = false;
    // For the documentation's table, which a test keeps equal to this one.
    app.add_flag("--codec-table-markdown", printCodecTable)->group("");
    app.add_option("--format", options.format,
                   "With -o - (a video on standard output): its container, " + pipeFormatsText() +
                       " (QuickTime ones as fragments); the codec is that of the same extension, or --codec");
    app.add_option("--frame", options.frame, "The frame FILE.png shows (0 is the first); default: the last")
        ->check(toolkit::numberAtLeast(0));
    app.add_option("--contact-sheet", options.contactSheet, "Also write a PNG of evenly spaced frames");
    app.add_option("--sheet-tiles", options.sheetTiles, "Frames on the contact sheet")
        ->check(toolkit::numberFromTo(1, 64))
        ->capture_default_str();
    bool overwrite = false;
    bool keep = false;
    app.add_flag("-y", overwrite, "Overwrite output files that exist, without asking");
    app.add_flag("-n", keep,
                 "Never overwrite: stop if an output exists. Without -y or -n a terminal is asked; any other "
                 "run stops")
        ->excludes("-y");

    app.add_option("--style", options.style, "Style preset by name, e.g. \"Smoke\" (see --list-params)");
    app.add_option("--quality", options.quality,
                   "The plug-in's canvas quality: Draft, Normal, High or Full (\"Quality\")");
    app.add_option("--opacity", options.opacity, "Effect opacity 0..1 (\"FX Opacity\")");
    app.add_option("-p,--param", options.parameters,
                   "\"NAME=VALUE\" by the parameter's own name, in its own units; a choice by its name "
                   "(\"Beat Reveal=4 Beats\") or its number as --list-params shows it (\"Style=3\"), a name's "
                   "unique start also does (\"Quality=high\"). Repeatable; wins over --look and --style")
        ->allow_extra_args(false);
    app.add_option("--look", options.look,
                   "Load a look file (a whole parameter set, and keyframes; see --save-look) before --style, "
                   "--quality, --opacity and --param");
    app.add_option("--save-look", options.saveLook,
                   "Write the look this command line gives (style, every parameter by name, keyframes) to "
                   "FILE and exit without rendering");
    app.add_option("--key", options.keys,
                   "\"NAME=TIME:VALUE, TIME:VALUE, ...\": keyframes by time in seconds, straight lines between "
                   "them (\"NAME=smooth 0:0.2, 4:1\" eases instead); choices and switches change at each key, "
                   "an event (\"Reset=2, 6.5\") fires at each time. Repeatable; wins over the look's keys")
        ->allow_extra_args(false);
    app.add_flag("--print-params", options.printParameters,
                 "Print the values the render would use, as a look file, and exit");
    app.add_flag("--list-params", options.listParameters, "Print the plug-in's parameters and exit");
    app.add_flag("--json", options.json, "With --list-params: print JSON");
    app.add_option("--plugin", options.plugin,
                   "An FFGL 2.x effect or source file to use instead of the built-in Morvanith (loaded with dlopen; "
                   "frames paced in real time on the wall clock, see above)");

    // Kept as text for parseRate, which also takes a fraction such as 30000/1001.
    std::string rate;
    app.add_option("--fps", rate, "Frame rate, e.g. 30 or 30000/1001; default: the input's, or 30");
    app.add_option("--start", options.start,
                   "Start this many seconds into the input (-ss is the same); the sound follows")
        ->check(toolkit::numberAtLeast(0));
    app.add_option("--frames", options.frames, "Number of frames to render")->check(toolkit::numberAbove(0));
    app.add_option("--duration", options.duration, "Seconds to render (default: the whole input, or 4 s)")
        ->check(toolkit::numberAbove(0))
        ->excludes("--frames");
    std::string size;
    app.add_option("--size", size,
                   "Render size WIDTHxHEIGHT; default: the input's as it is shown (turned upright, square "
                   "pixels), or 960x540");
    std::string fit;
    app.add_option("--fit", fit,
                   "How a picture of another shape fills --size: contain (whole, with black bars), cover "
                   "(filled, edges cut off) or stretch")
        ->default_str("contain");
    app.add_option("--bpm", options.bpm,
                   "Tempo: sends the bar phase of each frame's time (FF_SET_BEATINFO), so \"Beat Reveal\" lands "
                   "on the beat; without it the plug-in's beat runs free")
        ->check(toolkit::numberFromTo(1.0, 999.0));

    app.add_option("--audio", options.audio, "Sound file that drives \"Audio FFT\" (and goes into the video)");
    app.add_option("--audio-gain", options.audioGain, "Multiplies the spectrum sent to the plug-in")
        ->check(toolkit::numberFromTo(0.0, 1000.0))
        ->capture_default_str();

    // This check allows values up to highestCrf(); after parsing, a value above the chosen codec's
    // own highest is refused as well.
    app.add_option("--crf", options.crf, crfHelpText())->check(toolkit::numberFromTo(0, highestCrf()));
    app.add_option("--preset", options.preset, "x264 speed preset")
        ->check(CLI::IsMember({"ultrafast", "superfast", "veryfast", "faster", "fast", "medium", "slow", "slower",
                               "veryslow"}))
        ->capture_default_str();
    app.add_flag("-q,--quiet", options.quiet, "No progress output");
    app.add_flag("-v,--verbose", options.verbose, "Print the plan and every parameter value before rendering");
    app.add_option("--progress", options.progress,
                   "Also write progress as key=value lines to FILE, or - for standard output (like ffmpeg's "
                   "-progress): frame, total_frames, fps, out_time, progress=continue|end");

    // "-ss" is ffmpeg's spelling of --start, and the parser takes only one-letter short options.
    std::vector<std::string> arguments(argv, argv + argc);
    // Starts at 1 to leave the program name alone. Only an exact '-ss' is rewritten and its value
    // stays the next argument, so '-ss 5' becomes '--start 5'.
    for (size_t i = 1; i < arguments.size(); ++i)
        if (arguments[i] == "-ss") arguments[i] = "--start";
    // The pointers point into `arguments`, which is not changed again and outlives the parse.
    std::vector<const char*> pointers;
    for (const std::string& argument : arguments) pointers.push_back(argument.c_str());

    try {
        app.parse(static_cast<int>(pointers.size()), pointers.data());
        // Handled before any check on the other options, so the table is printed whatever else the
        // command line holds.
        if (printCodecTable) {
            std::fputs(codecTableMarkdown().c_str(), stdout);
            return 0;
        }
        // With allow_extras(), unknown options and surplus arguments end up here instead of
        // failing the parse.
        std::vector<std::string> extras = app.remaining();
        // "--" ends the options, as for every other command: what follows is the input, even "-name.mp4".
        const auto endOfOptions = std::find(extras.begin(), extras.end(), "--");
        if (endOfOptions != extras.end()) {
            const std::vector<std::string> after(endOfOptions + 1, extras.end());
            extras.erase(endOfOptions, extras.end());
            // Exactly one argument after '--' becomes the input when nothing else is left over and
            // no input was given, e.g. '-- -clip.mp4'. With nothing else left over, more arguments
            // after '--', or one besides an input already given, name the last one as unexpected.
            if (extras.empty() && after.size() == 1 && options.input.empty()) options.input = after.front();
            else if (extras.empty() && !after.empty()) usageError("unexpected argument '" + after.back() + "': give one input (see --help)");
        }
        if (!extras.empty()) {
            const std::string& first = extras.front();
            // A leftover that starts with '-' and is longer than '-' alone counts as an unknown
            // option named up to any '=', so '--ouput=a.mp4' is reported as '--ouput' with the
            // closest real names.
            if (first.size() > 1 && first[0] == '-') {
                const std::string name = first.substr(0, first.find('='));
                std::string message = "unknown option '" + name + "'; closest:";
                for (const std::string& close : closestNames(name, optionNames(app))) message += " " + close;
                usageError(message + " (see --help)");
            }
            usageError("unexpected argument '" + first + "': give one input (see --help)");
        }
        // -y and -n exclude each other, so at most one of these applies; with neither, Ask stays.
        if (overwrite) options.overwrite = Overwrite::Always;
        if (keep) options.overwrite = Overwrite::Never;
        // Converted only when given; otherwise options.frameRate stays unset.
        if (!rate.empty()) {
            options.frameRate = parseRate(rate);
            if (!options.frameRate) usageError("--fps: not a frame rate: " + rate);
        }
        if (!size.empty()) {
            options.size = parseSize(size);
            if (!options.size) usageError("--size needs WIDTHxHEIGHT (1 to 16384), not " + size);
        }
        if (!fit.empty()) {
            if (fit == "contain")
                options.fit = Fit::Contain;
            else if (fit == "cover")
                options.fit = Fit::Cover;
            else if (fit == "stretch")
                options.fit = Fit::Stretch;
            else
                usageError("--fit is contain, cover or stretch, not " + fit);
        }
        std::optional<OutputKind> kind = outputKindFor(options.output);
        // Standard output needs a --format container with a muxer for pipes and cannot also carry
        // the --progress stream; its kind is always Video.
        if (options.output == "-") {
            if (pipeMuxerFor(options.format).empty())
                usageError("-o - writes a video to standard output: give its container with --format " +
                           pipeFormatsText());
            if (options.progress == "-") usageError("--progress - and -o - would both write to standard output");
            kind = OutputKind::Video;
        } else if (!options.format.empty()) {
            usageError("--format is for -o - only; a file's extension names its container");
        }
        // Reached for an output whose extension names neither a video nor a PNG.
        if (!kind)
            usageError("cannot tell what to write from '" + options.output + "': use " + videoExtensionsText() +
                       " or .png");
        options.outputKind = *kind;
        // The container is the --format name for '-o -' and the extension otherwise. A PNG output
        // refuses --codec outright, and a video refuses a codec its container cannot hold.
        if (!codec.empty()) {
            options.codec = codecByName(codec);
            if (!options.codec) usageError("--codec " + codec + " is not one of: " + codecNamesText());
            const std::string extension = options.output == "-" ? options.format : lowerExtension(options.output);
            if (options.outputKind != OutputKind::Video)
                usageError("--codec is for video outputs; a .png output is always PNG");
            if (!containerTakes(*options.codec, extension))
                usageError("--codec " + codec + " does not go in ." + codecListContainer(extension) + " (it goes in: " +
                           codecContainersText(*options.codec) + ")");
        }
        // Compares --crf with the highest value of the codec in use, explicit or the output's
        // default; a codec without a crf range is not checked.
        if (options.crf && options.outputKind == OutputKind::Video) {
            const CodecInfo& chosen = codecInfo(options.codec.value_or(videoCodecOf(options)));
            if (chosen.crf && *options.crf > chosen.crf->highest)
                usageError("--crf for " + std::string(chosen.name) + " is " + std::to_string(chosen.crf->lowest) +
                           " to " + std::to_string(chosen.crf->highest) + ", not " + std::to_string(*options.crf));
        }
        if (options.frame && options.outputKind != OutputKind::SinglePng)
            usageError("--frame only applies to a single PNG output");
        // Frames count from 0: with --frames 10, --frame 9 is the last that passes and --frame 10
        // is refused.
        if (options.frame && options.frames && *options.frame >= *options.frames)
            usageError("--frame " + std::to_string(*options.frame) + " is past the " +
                       std::to_string(*options.frames) + " frames --frames asks for (frames count from 0)");
        if (!options.contactSheet.empty() && lowerExtension(options.contactSheet) != "png")
            usageError("--contact-sheet needs a .png file");
        if (options.json && !options.listParameters) usageError("--json goes with --list-params");
        if (options.quiet && options.verbose) usageError("--quiet and --verbose exclude each other");
    } catch (const CLI::CallForHelp&) {
        std::fputs(app.help().c_str(), stdout);
        return 0;
    } catch (const CLI::CallForVersion&) {
        return toolkit::printVersion("morvanith-render");
    } catch (const CLI::ParseError& error) {
        std::string message = error.what();
        // The parser starts some messages with the option's name and a colon; they read as ours either way.
        toolkit::printError("morvanith-render", message);
        return 2;
    }
    // nullopt means the options are complete and the caller goes on to run.
    return std::nullopt;
}

}  // namespace render
