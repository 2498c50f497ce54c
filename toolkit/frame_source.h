// Where input frames come from: a video file or a still image decoded by ffmpeg, or the built-in test scene.
// Frames come out at the render's size, rows in GL order (bottom row first).
#pragma once

#include "toolkit/media_probe.h"
#include "toolkit/subprocess.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace toolkit {

class FrameSource {
public:
    virtual ~FrameSource() = default;
    // Fills `rgba` with frame `index` (called with 0, 1, 2, …); false when the input has no such frame.
    virtual bool read(int64_t index, std::vector<uint8_t>& rgba) = 0;
    // After read() said false: what the decoder complained about at the end (a truncated or damaged file),
    // empty when the input simply ended.
    virtual std::string endProblem() const { return {}; }
};

struct SourceFormat {
    int width = 0;
    int height = 0;
    Rational frameRate;
    // How a decoded picture becomes width x height (after ffmpeg has turned it upright): an ffmpeg filter
    // chain; empty scales to the size as it is.
    std::string fitFilter;
    double start = 0.0;  // seconds into the input where frame 0 is
};

std::unique_ptr<FrameSource> openTestScene(const SourceFormat& format);
// Decodes a still image once; every frame shows it.
std::unique_ptr<FrameSource> openStill(const std::string& path, const SourceFormat& format);
// Decodes the first video stream at a constant frame rate, scaled to the format's size, `maxFrames` at most
// (0: to the end).
std::unique_ptr<FrameSource> openVideo(const std::string& path, const SourceFormat& format, int64_t maxFrames);

// The ffmpeg arguments that decode `path` into raw frames; exposed for the benchmark.
std::vector<std::string> decoderCommand(const std::string& path, const SourceFormat& format, int64_t maxFrames);

}  // namespace toolkit
