// The command line of morvanith-render.
#pragma once

#include "toolkit/encoder_formats.h"
#include "toolkit/media_probe.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace render {

using namespace toolkit;

enum class OutputKind { Video, PngSequence, SinglePng };

// How a picture of another shape fills --size: whole inside it with bars (Contain), filling it with the
// overhang cut off (Cover), or stretched to it (Stretch).
enum class Fit { Contain, Cover, Stretch };

// What to do with an output file that exists already (ffmpeg's -y and -n; otherwise ask a terminal).
enum class Overwrite { Ask, Always, Never };

struct FrameSize {
    int width = 0;
    int height = 0;
};

struct RenderOptions {
    std::string input;  // empty: the built-in test scene
    std::string output = "morvanith.mp4";
    OutputKind outputKind = OutputKind::Video;
    std::optional<Codec> codec;  // a video's codec; unset: the container's default
    std::string format;          // the container of "-o -" (standard output)
    std::optional<int64_t> frame;  // the frame a single PNG shows
    std::string contactSheet;
    int sheetTiles = 12;
    Overwrite overwrite = Overwrite::Ask;

    std::string plugin;  // empty: the built-in Morvanith
    std::string style;
    std::string quality;
    std::optional<float> opacity;
    std::string look;                     // a look file to load before the options above
    std::vector<std::string> parameters;  // "NAME=VALUE"
    std::vector<std::string> keys;        // "NAME=TIME:VALUE, ..."
    std::string saveLook;                 // write the look and exit
    bool printParameters = false;         // print the look and exit
    bool listParameters = false;
    bool json = false;

    std::optional<Rational> frameRate;
    std::optional<int64_t> frames;
    std::optional<double> duration;
    double start = 0.0;
    std::optional<double> bpm;
    std::optional<FrameSize> size;
    Fit fit = Fit::Contain;

    std::string audio;
    float audioGain = 1.0f;

    std::optional<int> crf;
    std::string preset = "medium";

    bool quiet = false;
    bool verbose = false;
    std::string progress;  // a key=value progress stream: a file, or "-" for standard output
};

// "1280x720"; nullopt unless both sides are 1 to 16384.
std::optional<FrameSize> parseSize(const std::string& text);
// By extension: .mp4/.mov/.mkv/.webm a video, .png with a %d field a sequence, any other .png one frame.
std::optional<OutputKind> outputKindFor(const std::string& path);

// The codec of a video output: --codec, or the default of its extension (of --format for standard output).
Codec videoCodecOf(const RenderOptions& options);

// Parses the command line. Returns an exit code when the run should end here (--help, --version: 0; a usage
// error: 2, with the message printed), nullopt to go on.
std::optional<int> parseOptions(int argc, char** argv, RenderOptions& options);

}  // namespace render
