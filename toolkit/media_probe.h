// What ffprobe says about an input file: enough to decode its picture and its sound and to know how long it is.
#pragma once

#include <optional>
#include <string>

namespace render {

struct Rational {
    int numerator = 0;
    int denominator = 1;
    double value() const { return denominator ? static_cast<double>(numerator) / denominator : 0.0; }
    bool valid() const { return numerator > 0 && denominator > 0; }
};

// "30000/1001", "25" or "29.97" (decimals become a fraction over 1000); nullopt for anything else or a rate
// that is not positive.
std::optional<Rational> parseRate(const std::string& text);

struct VideoStream {
    int width = 0;
    int height = 0;
    Rational frameRate;  // invalid when the file does not say
    double duration = 0.0;  // seconds, 0 when unknown
};

struct AudioStream {
    std::string codec;
    int channels = 0;
    int sampleRate = 0;
};

struct MediaInfo {
    std::string path;
    std::string formatName;
    double duration = 0.0;  // seconds, 0 when unknown
    std::optional<VideoStream> video;
    std::optional<AudioStream> audio;
    // A single picture (PNG, JPEG, …): decoded once and shown for the whole render.
    bool isStill = false;
};

// Throws RenderError for a missing file or one ffprobe cannot read.
MediaInfo probeMedia(const std::string& path);

// Parses ffprobe's "default" writer output (sections of key=value lines); exposed for tests.
MediaInfo parseProbeOutput(const std::string& path, const std::string& text);

}  // namespace render
