// What ffprobe says about an input file: enough to decode its picture and its sound and to know how long it is.
#pragma once

#include <optional>
#include <string>

namespace toolkit {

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
    int width = 0;   // as stored
    int height = 0;
    Rational frameRate;  // invalid when the file does not say
    double duration = 0.0;  // seconds, 0 when unknown
    int rotation = 0;  // clockwise degrees the picture is turned for display: 0, 90, 180 or 270
    Rational sampleAspect{1, 1};  // the shape of a stored pixel, width:height

    // The picture as a player shows it: pixels made square (the width scaled) and turned upright. ffmpeg's
    // decoder turns the picture itself; the tool only needs the size.
    int displayWidth() const;
    int displayHeight() const;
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

// Throws ToolError for a missing file or one ffprobe cannot read, and for a pipe: its stream would be
// read once to probe it and is gone when the decoder comes.
MediaInfo probeMedia(const std::string& path);

// A local file as ffmpeg and ffprobe must be given it: "take1:final.mp4" would otherwise name a protocol.
std::string ffmpegFile(const std::string& path);
// A time for ffmpeg's -ss and -t, to the microsecond.
std::string ffmpegSeconds(double seconds);

// Parses ffprobe's JSON output (-of json -show_streams -show_format); exposed for tests. Throws ToolError
// when it is not JSON.
MediaInfo parseProbeOutput(const std::string& path, const std::string& text);

}  // namespace toolkit
