/*
 * Turns ffprobe's JSON report into a MediaInfo. probeMedia refuses folders, pipes and sockets,
 * runs ffprobe on the path as given by ffmpegFile, and passes the output to parseProbeOutput. That
 * keeps the format name and duration, the first video stream's size, rate, rotation and pixel
 * shape, and the first audio stream's codec, channels and sample rate. Missing or unreadable
 * numbers become 0, which the structs treat as unknown, and a picture is marked still from the
 * demuxer's name or the cover-art flag.
 */
#include "toolkit/media_probe.h"

#include "toolkit/tool_error.h"
#include "toolkit/subprocess.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>

namespace toolkit {
namespace {

using nlohmann::json;

// ffprobe writes numbers as strings ("duration": "10.010000") and counts as numbers; both are read here.
double number(const json& object, const char* key) {
    // A missing key and text that does not start with a number both give 0, as does a value that
    // is zero, negative, infinite or NaN: "10.010000" gives 10.01, "N/A" gives 0.
    const auto found = object.find(key);
    if (found == object.end()) return 0.0;
    double value = 0.0;
    if (found->is_number()) {
        value = found->get<double>();
    } else if (found->is_string()) {
        const std::string text = found->get<std::string>();
        char* end = nullptr;
        value = std::strtod(text.c_str(), &end);
        if (end == text.c_str()) return 0.0;
    }
    return std::isfinite(value) && value > 0.0 ? value : 0.0;
}

std::string text(const json& object, const char* key) {
    // A non-string value under the key, such as a number, reads as empty.
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

bool endsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The display matrix's angle as ffprobe reports it, or an older file's "rotate" tag. Only whether it is a
// quarter turn matters here: ffmpeg's decoder turns the picture itself, the tool needs the upright size.
int rotationOf(const json& stream) {
    // The last side-data entry with a numeric rotation wins, with its sign flipped. The tag is
    // read only when no side data gives one, and a tag that does not parse reads as 0.
    double degrees = 0.0;
    bool found = false;
    if (const auto sideData = stream.find("side_data_list"); sideData != stream.end() && sideData->is_array()) {
        for (const json& entry : *sideData) {
            const auto rotation = entry.find("rotation");
            if (rotation != entry.end() && rotation->is_number()) {
                degrees = -rotation->get<double>();
                found = true;
            }
        }
    }
    if (!found) {
        if (const auto tags = stream.find("tags"); tags != stream.end() && tags->is_object()) {
            const std::string rotate = text(*tags, "rotate");
            if (!rotate.empty()) degrees = std::strtod(rotate.c_str(), nullptr);
        }
    }
    // Rounds to the nearest quarter turn and folds negatives into 0..270: -90 gives quarter -1,
    // and ((-1 % 4) + 4) % 4 is 3, so 270; 450 gives 90.
    const long quarter = std::lround(degrees / 90.0);
    return static_cast<int>(((quarter % 4) + 4) % 4) * 90;
}

Rational aspectOf(const json& stream) {
    // Anything without a colon, or with a side that is not a positive number up to a million,
    // means square pixels: "4:3" gives 4:3, "0:1" gives 1:1.
    const std::string ratio = text(stream, "sample_aspect_ratio");
    const size_t colon = ratio.find(':');
    if (colon == std::string::npos) return {1, 1};
    const long width = std::strtol(ratio.c_str(), nullptr, 10);
    const long height = std::strtol(ratio.c_str() + colon + 1, nullptr, 10);
    if (width <= 0 || height <= 0 || width > 1000000 || height > 1000000) return {1, 1};
    return {static_cast<int>(width), static_cast<int>(height)};
}

}  // namespace

int VideoStream::displayWidth() const {
    // Only the width is scaled by the pixel shape, and never below 1. A 720 by 576 stream with 4:3
    // pixels is 960 wide; turned 90 or 270 degrees, 576 becomes the width and 960 the height.
    const int square = std::max(1, static_cast<int>(std::lround(width * sampleAspect.value())));
    return rotation % 180 == 0 ? square : height;
}

int VideoStream::displayHeight() const {
    const int square = std::max(1, static_cast<int>(std::lround(width * sampleAspect.value())));
    return rotation % 180 == 0 ? height : square;
}

std::optional<Rational> parseRate(const std::string& text) {
    // With a slash, the numerator must run right up to it and the denominator to the end, each 1
    // to 1000000: "30000/1001" passes, "0/0" and "30/" do not. Otherwise a decimal above 0 and up
    // to 1000 is taken whole within 1e-9 of an integer, so "25" gives 25/1, and in thousandths if
    // not, so "29.97" gives 29970/1000.
    const size_t slash = text.find('/');
    char* end = nullptr;
    if (slash != std::string::npos) {
        const long numerator = std::strtol(text.c_str(), &end, 10);
        if (end != text.c_str() + slash) return std::nullopt;
        const char* denominatorText = text.c_str() + slash + 1;
        const long denominator = std::strtol(denominatorText, &end, 10);
        if (end == denominatorText || *end != '\0') return std::nullopt;
        if (numerator <= 0 || denominator <= 0 || numerator > 1000000 || denominator > 1000000) return std::nullopt;
        return Rational{static_cast<int>(numerator), static_cast<int>(denominator)};
    }
    const double value = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || *end != '\0' || !(value > 0.0) || value > 1000.0) return std::nullopt;
    const double whole = std::round(value);
    if (std::fabs(value - whole) < 1e-9) return Rational{static_cast<int>(whole), 1};
    // Thousandths are the finest step: a rate below one of them has no frame to give.
    if (std::lround(value * 1000.0) < 1) return std::nullopt;
    // 0.0004 rounds to 0 thousandths and is refused, so only rates from 0.0005 up reach here.
    return Rational{static_cast<int>(std::lround(value * 1000.0)), 1000};
}

MediaInfo parseProbeOutput(const std::string& path, const std::string& output) {
    // Parses without exceptions; bad JSON comes back discarded and becomes a ToolError naming the
    // path.
    const json probe = json::parse(output, nullptr, false);
    if (probe.is_discarded() || !probe.is_object())
        throw ToolError("cannot read what ffprobe says about '" + path + "'");
    MediaInfo info;
    info.path = path;
    if (const auto format = probe.find("format"); format != probe.end() && format->is_object()) {
        info.formatName = text(*format, "format_name");
        info.duration = number(*format, "duration");
    }
    bool coverArt = false;
    const auto streams = probe.find("streams");
    if (streams != probe.end() && streams->is_array()) {
        for (const json& stream : *streams) {
            const std::string type = text(stream, "codec_type");
            // Only the first stream of each kind is kept; later ones are skipped.
            if (type == "video" && !info.video) {
                if (const auto disposition = stream.find("disposition");
                    disposition != stream.end() && disposition->is_object())
                    coverArt = number(*disposition, "attached_pic") == 1.0;
                VideoStream video;
                video.width = static_cast<int>(number(stream, "width"));
                video.height = static_cast<int>(number(stream, "height"));
                // The average rate is what a constant-rate decode reproduces; the base rate is a fallback.
                std::optional<Rational> rate = parseRate(text(stream, "avg_frame_rate"));
                if (!rate) rate = parseRate(text(stream, "r_frame_rate"));
                if (rate) video.frameRate = *rate;
                video.duration = number(stream, "duration");
                video.rotation = rotationOf(stream);
                video.sampleAspect = aspectOf(stream);
                info.video = video;
            } else if (type == "audio" && !info.audio) {
                AudioStream audio;
                audio.codec = text(stream, "codec_name");
                audio.channels = static_cast<int>(number(stream, "channels"));
                audio.sampleRate = static_cast<int>(number(stream, "sample_rate"));
                info.audio = audio;
            }
        }
    }
    // Image formats come either through the image2 demuxer (by extension) or one of the *_pipe demuxers
    // (by content); a music file's cover art is one picture too, whatever rate its stream claims.
    info.isStill = info.video && (info.formatName == "image2" || endsWith(info.formatName, "_pipe") || coverArt);
    return info;
}

// The file: prefix makes ffmpeg read the path as a local file, whatever characters it holds.
std::string ffmpegFile(const std::string& path) { return "file:" + path; }

std::string ffmpegSeconds(double seconds) {
    char text[32];
    // Six fixed decimals: 1.5 becomes 1.500000.
    std::snprintf(text, sizeof text, "%.6f", seconds);
    return text;
}

MediaInfo probeMedia(const std::string& path) {
    struct stat status {};
    // Any stat failure is reported as a missing file. Pipes and sockets are refused before ffprobe
    // runs, so probing never uses up data that the decoder would need.
    if (stat(path.c_str(), &status) != 0) throw ToolError("'" + path + "' does not exist");
    if (S_ISDIR(status.st_mode)) throw ToolError("'" + path + "' is a folder, not a media file");
    if (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode))
        throw ToolError("'" + path + "' is a pipe, which can be read only once; save it to a file first");
    int exitStatus = 0;
    std::string errors;
    const std::string output = runAndCapture(
        {"ffprobe", "-v", "error", "-of", "json", "-show_streams", "-show_format", "--", ffmpegFile(path)},
        exitStatus, &errors);
    if (exitStatus != 0) {
        // Keeps only what follows the last newline of the error text. If nothing is left once the
        // file prefix is removed, the exit status stands in as the reason.
        const size_t newline = errors.find_last_of('\n');
        std::string reason = newline == std::string::npos ? errors : errors.substr(newline + 1);
        // ffprobe names the file first; the message already does.
        const std::string named = ffmpegFile(path) + ": ";
        if (reason.compare(0, named.size(), named) == 0) reason = reason.substr(named.size());
        if (reason.empty()) reason = "ffprobe exited with status " + std::to_string(exitStatus);
        throw ToolError("cannot read '" + path + "' as video, image or sound: " + reason);
    }
    return parseProbeOutput(path, output);
}

}  // namespace toolkit
