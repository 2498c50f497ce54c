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

}  // namespace

std::vector<std::string> encoderCommand(const VideoEncoding& encoding, const std::string& outputPath) {
    std::string muxer = muxerFor(lowerExtension(encoding.path));
    if (muxer.empty()) muxer = "mp4";
    const std::string rate = std::to_string(encoding.frameRate.numerator) + "/" +
                             std::to_string(encoding.frameRate.denominator);
    std::vector<std::string> command = {
        "ffmpeg", "-nostdin", "-v", "error", "-y",
        "-f", "rawvideo", "-pix_fmt", "rgba",
        "-video_size", std::to_string(encoding.width) + "x" + std::to_string(encoding.height),
        "-framerate", rate, "-i", "pipe:0"};
    const bool withSound = !encoding.soundPath.empty();
    if (withSound) {
        if (encoding.soundStart > 0.0) command.insert(command.end(), {"-ss", seconds(encoding.soundStart)});
        command.insert(command.end(), {"-t", seconds(encoding.duration), "-i", encoding.soundPath});
    }
    command.insert(command.end(), {"-map", "0:v:0"});
    const std::vector<std::string> video = videoArguments(encoding.codec, encoding.settings);
    command.insert(command.end(), video.begin(), video.end());
    if (withSound) {
        command.insert(command.end(), {"-map", "1:a:0"});
        const std::vector<std::string> sound = soundArguments(muxer, encoding.soundCodec);
        command.insert(command.end(), sound.begin(), sound.end());
    }
    if (muxer == "mp4" || muxer == "mov") command.insert(command.end(), {"-movflags", "+faststart"});
    command.insert(command.end(), {"-f", muxer, outputPath});
    return command;
}

VideoEncoder::VideoEncoder(const VideoEncoding& encoding, StagedOutputs& outputs) : encoding_(encoding) {
    ffmpeg_ = std::make_unique<Subprocess>(encoderCommand(encoding_, outputs.stage(encoding.path)),
                                           Subprocess::Stream::Pipe, Subprocess::Stream::Null);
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
}

}  // namespace render
