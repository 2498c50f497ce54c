#include "toolkit/video_encoder.h"

#include "toolkit/render_error.h"

#include <algorithm>
#include <cstdio>

namespace render {
namespace {

std::string lowerExtension(const std::string& path) {
    const size_t dot = path.find_last_of('.');
    const size_t slash = path.find_last_of('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string extension = path.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) {
        return static_cast<char>(std::tolower(c));
    });
    return extension;
}

std::string seconds(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6f", value);
    return text;
}

// Codecs ffmpeg muxes into MP4 and QuickTime without re-encoding; Matroska takes nearly anything.
bool canCopySound(const std::string& codec, const std::string& container) {
    if (container == "matroska") return !codec.empty();
    static const char* const copyable[] = {"aac", "mp3", "ac3", "eac3", "alac"};
    return std::find(std::begin(copyable), std::end(copyable), codec) != std::end(copyable);
}

}  // namespace

std::vector<std::string> encoderCommand(const VideoEncoding& encoding, const std::string& outputPath) {
    const std::string extension = lowerExtension(encoding.path);
    const std::string container = extension == "mkv" ? "matroska" : extension == "mov" ? "mov" : "mp4";
    const std::string rate = std::to_string(encoding.frameRate.numerator) + "/" +
                             std::to_string(encoding.frameRate.denominator);
    std::vector<std::string> command = {
        "ffmpeg", "-nostdin", "-v", "error", "-y",
        "-f", "rawvideo", "-pix_fmt", "rgba",
        "-video_size", std::to_string(encoding.width) + "x" + std::to_string(encoding.height),
        "-framerate", rate, "-i", "pipe:0"};
    const bool withSound = !encoding.soundPath.empty();
    if (withSound) command.insert(command.end(), {"-t", seconds(encoding.duration), "-i", encoding.soundPath});
    // Frames arrive bottom row first, as the GL keeps them; vflip only changes ffmpeg's row stride. 4:2:0
    // needs even sizes, so an odd edge is padded by one row or column.
    command.insert(command.end(), {"-map", "0:v:0", "-vf", "vflip,pad=ceil(iw/2)*2:ceil(ih/2)*2",
                                   "-c:v", "libx264", "-preset", encoding.preset,
                                   "-crf", std::to_string(encoding.crf), "-pix_fmt", "yuv420p"});
    if (withSound) {
        command.insert(command.end(), {"-map", "1:a:0"});
        if (canCopySound(encoding.soundCodec, container))
            command.insert(command.end(), {"-c:a", "copy"});
        else
            command.insert(command.end(), {"-c:a", "aac", "-b:a", "192k"});
    }
    if (container != "matroska") command.insert(command.end(), {"-movflags", "+faststart"});
    command.insert(command.end(), {"-f", container, outputPath});
    return command;
}

VideoEncoder::VideoEncoder(const VideoEncoding& encoding) : encoding_(encoding), file_(encoding.path) {
    checkWritableFolder(encoding.path);
    ffmpeg_ = std::make_unique<Subprocess>(encoderCommand(encoding_, file_.temporaryPath()), Subprocess::Stream::Pipe,
                                           Subprocess::Stream::Null);
}

VideoEncoder::~VideoEncoder() {
    if (ffmpeg_) {
        ffmpeg_->kill();
        ffmpeg_->wait();
    }
}

void VideoEncoder::fail(const std::string& what) {
    ffmpeg_->closeInput();
    ffmpeg_->wait();
    const std::string reason = ffmpeg_->lastErrorLine();
    throw RenderError("cannot encode '" + encoding_.path + "': " + (reason.empty() ? what : reason));
}

void VideoEncoder::write(int64_t, const std::vector<uint8_t>& rgba) {
    if (!ffmpeg_->writeFully(rgba.data(), rgba.size())) fail("ffmpeg stopped taking frames");
}

void VideoEncoder::finish() {
    ffmpeg_->closeInput();
    const int status = ffmpeg_->wait();
    if (status != 0) {
        const std::string reason = ffmpeg_->lastErrorLine();
        throw RenderError("cannot encode '" + encoding_.path + "': " +
                          (reason.empty() ? "ffmpeg exited with status " + std::to_string(status) : reason));
    }
    file_.commit();
}

}  // namespace render
