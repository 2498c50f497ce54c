// The fixture the tests of morvanith-render's process share: a scratch folder, inputs made with ffmpeg's test
// sources, the tool run as a user runs it, and ffprobe's view of what it wrote.
#pragma once

#include "toolkit/png_writer.h"
#include "toolkit/tool_error.h"
#include "toolkit/subprocess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace render_test {

using toolkit::PngImage;

constexpr int kWidth = 160;
constexpr int kHeight = 90;
constexpr int kRate = 24;

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

struct ToolRun {
    int status = -1;
    std::string out;
    std::string err;
};

ToolRun run(const std::vector<std::string>& arguments) {
    ToolRun result;
    result.out = toolkit::runAndCapture(arguments, result.status, &result.err);
    return result;
}

std::string describe(const ToolRun& r) { return "exit " + std::to_string(r.status) + ", stderr:\n" + r.err; }

bool exists(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0;
}

std::vector<std::string> filesIn(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// ffprobe's view of a file: "stream.0.width" → "160", "format.duration" → "1.000000".
std::map<std::string, std::string> probe(const std::string& path) {
    int status = 0;
    const std::string text = toolkit::runAndCapture(
        {"ffprobe", "-v", "error", "-count_frames", "-show_entries",
         "stream=codec_type,codec_name,width,height,pix_fmt,nb_read_frames,duration:stream_tags=alpha_mode:format=duration", "-of", "flat", path},
        status);
    std::map<std::string, std::string> values;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        std::string value = line.substr(equals + 1);
        if (value.size() >= 2 && value.front() == '"') value = value.substr(1, value.size() - 2);
        std::string key = line.substr(0, equals);
        if (key.rfind("streams.stream.", 0) == 0) key = "stream." + key.substr(15);
        values[key] = value;
    }
    return values;
}

double meanDifference(const PngImage& a, const PngImage& b) {
    EXPECT_EQ(a.rgba.size(), b.rgba.size());
    double sum = 0.0;
    size_t count = 0;
    for (size_t i = 0; i < std::min(a.rgba.size(), b.rgba.size()); ++i) {
        if (i % 4 == 3) continue;
        sum += std::abs(int(a.rgba[i]) - int(b.rgba[i]));
        ++count;
    }
    return count ? sum / static_cast<double>(count) : 0.0;
}

int largestDifference(const PngImage& a, const PngImage& b) {
    int largest = 0;
    for (size_t i = 0; i < std::min(a.rgba.size(), b.rgba.size()); ++i)
        largest = std::max(largest, std::abs(int(a.rgba[i]) - int(b.rgba[i])));
    return largest;
}

double lumaDeviation(const PngImage& image) {
    double sum = 0.0, squares = 0.0;
    const size_t pixels = image.rgba.size() / 4;
    for (size_t i = 0; i < pixels; ++i) {
        const double y = 0.2126 * image.rgba[i * 4] + 0.7152 * image.rgba[i * 4 + 1] + 0.0722 * image.rgba[i * 4 + 2];
        sum += y;
        squares += y * y;
    }
    const double mean = sum / static_cast<double>(pixels);
    return std::sqrt(std::max(0.0, squares / static_cast<double>(pixels) - mean * mean));
}

std::string readFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

class RenderTool : public ::testing::Test {
public:
    void SetUp() override {
        tool = environment("MORVANITH_RENDER");
        ASSERT_FALSE(tool.empty()) << "MORVANITH_RENDER names the tool";
        char pattern[] = "/tmp/morvanith-render-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
    }
    void TearDown() override {
        std::error_code cleanupError;  // a scratch folder left behind is harmless
        std::filesystem::remove_all(folder, cleanupError);
    }

    std::string path(const std::string& name) const { return folder + "/" + name; }

    // A second of 24 fps video (ffmpeg's moving test pattern) with a 55 Hz tone, H.264 + AAC.
    std::string clipWithSound() {
        const std::string clip = path("clip.mp4");
        if (!exists(clip))
            ffmpeg({"-f", "lavfi", "-i", "testsrc=size=160x90:rate=24:duration=1", "-f", "lavfi", "-i",
                    "sine=frequency=55:sample_rate=44100:duration=1", "-c:v", "libx264", "-pix_fmt", "yuv420p",
                    "-c:a", "aac", "-shortest", clip});
        return clip;
    }
    // Sound alone: a full-scale 54 Hz sine (the plug-in's low band), or silence.
    std::string sound(const std::string& name, const std::string& expression) {
        const std::string file = path(name);
        ffmpeg({"-f", "lavfi", "-i", "aevalsrc=" + expression + ":s=44100:d=1", "-c:a", "pcm_s16le", file});
        return file;
    }
    void ffmpeg(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), {"ffmpeg", "-nostdin", "-v", "error", "-y"});
        const ToolRun made = run(arguments);
        ASSERT_EQ(made.status, 0) << made.err;
    }

    ToolRun render(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), tool);
        return run(arguments);
    }
    // The tool with no file it writes allowed past `kilobytes` (ffmpeg inherits the limit): the write that
    // would pass it fails as on a full disk. SIGXFSZ is ignored so that the write returns an error instead.
    ToolRun renderWithFileLimit(int kilobytes, std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(),
                         {"sh", "-c", "trap '' XFSZ; ulimit -f " + std::to_string(kilobytes * 2) + "; exec \"$0\" \"$@\"",
                          tool});
        return run(arguments);
    }
    // The tool on a terminal (script(1) gives it one) that answers `typed`; the terminal's text is `out`.
    ToolRun renderAtTerminal(const std::string& typed, const std::vector<std::string>& arguments) {
        const auto quote = [](const std::string& text) {
            std::string quoted = "'";
            for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
            return quoted + "'";
        };
        std::string command = quote(tool);
        for (const std::string& argument : arguments) command += " " + quote(argument);
        return run({"sh", "-c", "printf '%s\\n' " + quote(typed) + " | script -qec " + quote(command) + " /dev/null"});
    }
    // Renders PNG frames into a fresh folder and loads them.
    std::vector<PngImage> renderFrames(const std::string& name, std::vector<std::string> arguments) {
        const std::string frames = path(name);
        mkdir(frames.c_str(), 0755);
        arguments.insert(arguments.end(), {"-q", "-o", frames + "/f_%03d.png"});
        const ToolRun r = render(arguments);
        EXPECT_EQ(r.status, 0) << describe(r);
        std::vector<PngImage> images;
        for (const std::string& file : filesIn(frames)) images.push_back(toolkit::readPng(frames + "/" + file));
        return images;
    }
    // The input's frames as the tool decodes them, straight from ffmpeg.
    std::vector<PngImage> inputFrames(const std::string& input) {
        const std::string frames = path("input-frames");
        mkdir(frames.c_str(), 0755);
        ffmpeg({"-i", input, "-vf", "fps=" + std::to_string(kRate) + ",scale=160:90:flags=bicubic", "-pix_fmt",
                "rgba", frames + "/f_%03d.png"});
        std::vector<PngImage> images;
        for (const std::string& file : filesIn(frames)) images.push_back(toolkit::readPng(frames + "/" + file));
        return images;
    }

    std::string tool;
    std::string folder;
};

}  // namespace render_test
