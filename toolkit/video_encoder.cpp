/*
 * Builds the ffmpeg command that turns raw RGBA frames on its standard input into a video, and
 * drives that ffmpeg for the life of an encoder. A file target is staged through StagedOutputs and
 * written by ffmpeg itself; standard output goes through a StreamRelay built on the child. Frames
 * are pushed with write(); finish() closes the input, turns a nonzero status or any printed error
 * into a ToolError, then checks the staged file. The destructor kills and reaps ffmpeg, which
 * stops a child whose frames never reached finish().
 */
#include "toolkit/video_encoder.h"

#include "toolkit/encoded_video_check.h"
#include "toolkit/tool_error.h"

#include <algorithm>
#include <unistd.h>

namespace toolkit {

std::vector<std::string> encoderCommand(const VideoEncoding& encoding, const std::string& outputPath) {
    const bool toPipe = encoding.path == "-";
    // The container comes from the pipe format on standard output, or from the file's extension;
    // an unknown one, or a pipe-only container named by a file, falls back to mp4.
    const ContainerInfo* container = containerNamed(toPipe ? encoding.pipeFormat : lowerExtension(encoding.path));
    if (!container || (!toPipe && container->pipeOnly())) container = containerNamed("mp4");
    const std::string muxer = container->muxer;
    const bool quickTime = container->layout == ContainerLayout::QuickTime;
    const bool matroska = container->layout == ContainerLayout::Matroska;
    // Passed as a fraction, such as 30000/1001, so the rate is never rounded.
    const std::string rate = std::to_string(encoding.frameRate.numerator) + "/" +
                             std::to_string(encoding.frameRate.denominator);
    std::vector<std::string> command = {
        "ffmpeg", "-nostdin", "-v", "error", "-y",
        "-f", "rawvideo", "-pix_fmt", "rgba",
        "-video_size", std::to_string(encoding.width) + "x" + std::to_string(encoding.height),
        "-framerate", rate, "-i", "pipe:0"};
    const bool withSound = !encoding.soundPath.empty();
    if (withSound) {
        // Placed before the second -i, so they apply to the sound input: it starts soundStart
        // seconds in and is cut to the video's length.
        if (encoding.soundStart > 0.0) command.insert(command.end(), {"-ss", ffmpegSeconds(encoding.soundStart)});
        if (encoding.duration > 0.0) command.insert(command.end(), {"-t", ffmpegSeconds(encoding.duration)});
        command.insert(command.end(), {"-i", ffmpegFile(encoding.soundPath)});
    }
    // Only the first video stream of input 0 and, below, the first audio stream of input 1 are
    // mapped, so nothing else in the sound file is carried over.
    command.insert(command.end(), {"-map", "0:v:0"});
    const std::vector<std::string> video = videoArguments(encoding.codec, encoding.settings);
    command.insert(command.end(), video.begin(), video.end());
    if (withSound) {
        command.insert(command.end(), {"-map", "1:a:0"});
        const std::vector<std::string> sound = soundArguments(muxer, encoding.soundCodec);
        command.insert(command.end(), sound.begin(), sound.end());
    }
    // A video of a length not known in advance ends the sound with it.
    if (withSound && encoding.duration <= 0.0) command.push_back("-shortest");
    // A pipe cannot be sought back into: QuickTime files on one are written as fragments.
    if (quickTime && encoding.playableWhenCut)
        command.insert(command.end(), {"-movflags", "+frag_keyframe+empty_moov+default_base_moof",
                                       "-frag_duration", "1000000"});
    else if (quickTime)
        command.insert(command.end(), {"-movflags", toPipe ? "frag_keyframe+empty_moov" : "+faststart"});
    // Matroska plays when cut, up to its last whole cluster.
    if (matroska && encoding.playableWhenCut)
        command.insert(command.end(), {"-cluster_time_limit", "1000"});
    // -f names the muxer outright, so the staged file's name or "pipe:1" does not decide the
    // container.
    command.insert(command.end(), {"-f", muxer, outputPath});
    return command;
}

// ffmpeg writes to its own output pipe, "pipe:1", and the relay copies that to the tool's standard
// output.
VideoEncoder::VideoEncoder(const VideoEncoding& encoding, StagedOutputs& outputs) : encoding_(encoding) {
    if (encoding.path == "-") {
        ffmpeg_ = std::make_unique<Subprocess>(encoderCommand(encoding_, "pipe:1"), Subprocess::Stream::Pipe,
                                               Subprocess::Stream::Pipe);
        relay_ = std::make_unique<StreamRelay>(*ffmpeg_, STDOUT_FILENO);
        return;
    }
    // ffmpeg writes the staged path, not encoding.path; its standard output is discarded.
    stagedPath_ = outputs.stage(encoding.path);
    // A local path, never a protocol: "take1:final.mp4" is a file name.
    ffmpeg_ = std::make_unique<Subprocess>(encoderCommand(encoding_, "file:" + stagedPath_),
                                           Subprocess::Stream::Pipe, Subprocess::Stream::Null);
}

VideoEncoder::~VideoEncoder() {
    // The relay was built on *ffmpeg_, so it is ended first, while the child it refers to still
    // exists.
    relay_.reset();
    if (ffmpeg_) {
        // Once finish() has reaped the child, kill does nothing; before that a half-fed ffmpeg is
        // stopped instead of being left running.
        ffmpeg_->kill();
        ffmpeg_->wait();
    }
}

void VideoEncoder::fail(const std::string& what) {
    // Closing the input lets ffmpeg end on its own, so its last error line can be read; that line,
    // when there is one, replaces `what` as the reason.
    ffmpeg_->closeInput();
    ffmpeg_->wait();
    const std::string reason = ffmpeg_->lastErrorLine();
    throw ToolError("cannot encode '" + encoding_.path + "': " + (reason.empty() ? what : reason));
}

void VideoEncoder::write(int64_t, const std::vector<uint8_t>& rgba) {
    // A failed write means the child closed its input; on standard output a problem the relay met
    // is reported first, as the cause.
    if (!ffmpeg_->writeFully(rgba.data(), rgba.size())) {
        if (relay_) {
            const std::string problem = relay_->problem();
            if (!problem.empty()) throw ToolError("cannot write to standard output: " + problem);
        }
        fail("ffmpeg stopped taking frames");
    }
    // Counted only after a whole frame went down, for the check of the finished file.
    ++framesSent_;
}

void VideoEncoder::finish() {
    // The input is closed first so ffmpeg can flush and exit, and the relay is finished before
    // waiting, while ffmpeg may still be writing its last output to it.
    ffmpeg_->closeInput();
    const std::string relayProblem = relay_ ? relay_->finish() : std::string();
    const int status = ffmpeg_->wait();
    if (!relayProblem.empty()) throw ToolError("cannot write to standard output: " + relayProblem);
    // ffmpeg runs with "-v error": anything it printed is a failure, whatever its exit status says.
    const std::string reason = ffmpeg_->lastErrorLine();
    if (status != 0 || !reason.empty())
        throw ToolError("cannot encode '" + encoding_.path + "': " +
                          (reason.empty() ? "ffmpeg exited with status " + std::to_string(status) : reason));
    // Only a staged file is checked, against the count of frames sent; standard output has no path
    // to read back.
    if (!stagedPath_.empty()) checkWholeVideo(stagedPath_, encoding_.path, framesSent_);
}

}  // namespace toolkit
