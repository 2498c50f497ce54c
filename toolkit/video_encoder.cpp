#include "toolkit/video_encoder.h"

#include "toolkit/tool_error.h"

#include <algorithm>
#include <cstdio>

namespace toolkit {
namespace {

std::string seconds(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6f", value);
    return text;
}

}  // namespace

std::vector<std::string> encoderCommand(const VideoEncoding& encoding, const std::string& outputPath) {
    const bool toPipe = encoding.path == "-";
    std::string muxer = toPipe ? pipeMuxerFor(encoding.pipeFormat) : muxerFor(lowerExtension(encoding.path));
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
    // A pipe cannot be sought back into: QuickTime files on one are written as fragments.
    if (muxer == "mp4" || muxer == "mov")
        command.insert(command.end(), {"-movflags", toPipe ? "frag_keyframe+empty_moov" : "+faststart"});
    command.insert(command.end(), {"-f", muxer, outputPath});
    return command;
}

VideoEncoder::VideoEncoder(const VideoEncoding& encoding, StagedOutputs& outputs) : encoding_(encoding) {
    if (encoding.path == "-") {
        ffmpeg_ = std::make_unique<Subprocess>(encoderCommand(encoding_, "pipe:1"), Subprocess::Stream::Pipe,
                                               Subprocess::Stream::Inherit);
        return;
    }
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
    throw ToolError("cannot encode '" + encoding_.path + "': " + (reason.empty() ? what : reason));
}

void VideoEncoder::write(int64_t, const std::vector<uint8_t>& rgba) {
    if (!ffmpeg_->writeFully(rgba.data(), rgba.size())) fail("ffmpeg stopped taking frames");
}

void VideoEncoder::finish() {
    ffmpeg_->closeInput();
    const int status = ffmpeg_->wait();
    if (status != 0) {
        const std::string reason = ffmpeg_->lastErrorLine();
        throw ToolError("cannot encode '" + encoding_.path + "': " +
                          (reason.empty() ? "ffmpeg exited with status " + std::to_string(status) : reason));
    }
}

}  // namespace toolkit
