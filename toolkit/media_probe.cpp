#include "toolkit/media_probe.h"

#include "toolkit/render_error.h"
#include "toolkit/subprocess.h"

#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <sys/stat.h>
#include <vector>

namespace render {
namespace {

using Section = std::map<std::string, std::string>;

double number(const Section& section, const char* key) {
    const auto found = section.find(key);
    if (found == section.end()) return 0.0;
    char* end = nullptr;
    const double value = std::strtod(found->second.c_str(), &end);
    return end != found->second.c_str() && std::isfinite(value) && value > 0.0 ? value : 0.0;
}

std::string text(const Section& section, const char* key) {
    const auto found = section.find(key);
    return found == section.end() ? std::string() : found->second;
}

bool endsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

std::optional<Rational> parseRate(const std::string& text) {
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
    return Rational{static_cast<int>(std::lround(value * 1000.0)), 1000};
}

MediaInfo parseProbeOutput(const std::string& path, const std::string& output) {
    std::vector<Section> streams;
    Section format;
    Section* current = nullptr;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line == "[STREAM]") {
            streams.emplace_back();
            current = &streams.back();
        } else if (line == "[FORMAT]") {
            current = &format;
        } else if (line.size() > 1 && line[0] == '[' && line[1] == '/') {
            current = nullptr;
        } else if (current) {
            const size_t equals = line.find('=');
            if (equals != std::string::npos) (*current)[line.substr(0, equals)] = line.substr(equals + 1);
        }
    }

    MediaInfo info;
    info.path = path;
    info.formatName = text(format, "format_name");
    info.duration = number(format, "duration");
    for (const Section& stream : streams) {
        const std::string type = text(stream, "codec_type");
        if (type == "video" && !info.video) {
            VideoStream video;
            video.width = static_cast<int>(number(stream, "width"));
            video.height = static_cast<int>(number(stream, "height"));
            // The average rate is what a constant-rate decode reproduces; the base rate is a fallback.
            std::optional<Rational> rate = parseRate(text(stream, "avg_frame_rate"));
            if (!rate) rate = parseRate(text(stream, "r_frame_rate"));
            if (rate) video.frameRate = *rate;
            video.duration = number(stream, "duration");
            info.video = video;
        } else if (type == "audio" && !info.audio) {
            AudioStream audio;
            audio.codec = text(stream, "codec_name");
            audio.channels = static_cast<int>(number(stream, "channels"));
            audio.sampleRate = static_cast<int>(number(stream, "sample_rate"));
            info.audio = audio;
        }
    }
    // Image formats come either through the image2 demuxer (by extension) or one of the *_pipe demuxers
    // (by content).
    info.isStill = info.video && (info.formatName == "image2" || endsWith(info.formatName, "_pipe"));
    return info;
}

MediaInfo probeMedia(const std::string& path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) throw RenderError("'" + path + "' does not exist");
    if (S_ISDIR(status.st_mode)) throw RenderError("'" + path + "' is a folder, not a media file");
    int exitStatus = 0;
    std::string errors;
    const std::string output = runAndCapture(
        {"ffprobe", "-v", "error", "-show_entries",
         "format=format_name,duration:stream=codec_type,codec_name,width,height,avg_frame_rate,r_frame_rate,"
         "duration,channels,sample_rate",
         "-of", "default", "--", path},
        exitStatus, &errors);
    if (exitStatus != 0) {
        const size_t newline = errors.find_last_of('\n');
        std::string reason = newline == std::string::npos ? errors : errors.substr(newline + 1);
        // ffprobe names the file first; the message already does.
        if (reason.compare(0, path.size() + 2, path + ": ") == 0) reason = reason.substr(path.size() + 2);
        if (reason.empty()) reason = "ffprobe exited with status " + std::to_string(exitStatus);
        throw RenderError("cannot read '" + path + "' as video, image or sound: " + reason);
    }
    return parseProbeOutput(path, output);
}

}  // namespace render
