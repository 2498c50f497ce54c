// The command line of morvanith-render.
#pragma once

#include "toolkit/media_probe.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace render {

enum class OutputKind { Video, PngSequence, SinglePng };

struct FrameSize {
    int width = 0;
    int height = 0;
};

struct RenderOptions {
    std::string input;  // empty: the built-in test scene
    std::string output = "morvanith.mp4";
    OutputKind outputKind = OutputKind::Video;
    std::optional<int64_t> frame;  // the frame a single PNG shows
    std::string contactSheet;
    int sheetTiles = 12;

    std::string plugin;  // empty: the built-in Morvanith
    std::string style;
    std::string quality;
    std::optional<float> opacity;
    std::vector<std::string> parameters;  // "NAME=VALUE"

    std::optional<Rational> frameRate;
    std::optional<int64_t> frames;
    std::optional<double> duration;
    std::optional<double> bpm;
    std::optional<FrameSize> size;

    std::string audio;
    float audioGain = 1.0f;

    int crf = 18;
    std::string preset = "medium";

    bool listParameters = false;
    bool quiet = false;
};

// "1280x720"; nullopt unless both sides are 1 to 16384.
std::optional<FrameSize> parseSize(const std::string& text);
// By extension: .mp4/.mov/.mkv a video, .png with a %d field a sequence, any other .png one frame.
std::optional<OutputKind> outputKindFor(const std::string& path);

// Parses the command line. Returns an exit code when the run should end here (--help: 0, a usage error:
// 2, with the message printed), nullopt to go on.
std::optional<int> parseOptions(int argc, char** argv, RenderOptions& options);

}  // namespace render
