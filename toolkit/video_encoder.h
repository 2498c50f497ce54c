// Video through Debian's ffmpeg: raw RGBA frames go down a pipe, and the sound of the input (or of --audio) is
// taken straight from its file, copied when the container can carry its codec and encoded otherwise. The
// codecs and containers are in codec_table.h.
#pragma once

#include "toolkit/encoder_formats.h"
#include "toolkit/frame_sink.h"
#include "toolkit/media_probe.h"
#include "toolkit/staged_outputs.h"
#include "toolkit/stream_relay.h"
#include "toolkit/subprocess.h"

#include <memory>
#include <optional>
#include <string>

namespace toolkit {

struct VideoEncoding {
    std::string path;  // its extension names the container; "-" for the tool's standard output
    std::string pipeFormat;  // the container on standard output: "mkv", "webm", "mov", "mp4", "nut"
    Codec codec = Codec::H264;
    CodecSettings settings;
    int width = 0;
    int height = 0;
    Rational frameRate;
    // The file whose first audio stream is muxed in, with its codec; empty path for none.
    std::string soundPath;
    std::string soundCodec;
    double soundStart = 0.0;  // seconds into the sound file
    double duration = 0.0;    // of the video, to cut the sound to; 0 when not known in advance
    // A file that still plays when its writing stops part way (a live take on a disk that fills up): QuickTime
    // is written in fragments, and Matroska in clusters, of at most a second, not with one index at its end.
    bool playableWhenCut = false;
};

// The ffmpeg arguments for an encoding into `outputPath`; exposed for tests and the benchmark.
std::vector<std::string> encoderCommand(const VideoEncoding& encoding, const std::string& outputPath);

class VideoEncoder final : public FrameSink {
public:
    // Starts ffmpeg writing into a staged file of `outputs`; throws ToolError.
    VideoEncoder(const VideoEncoding& encoding, StagedOutputs& outputs);
    ~VideoEncoder() override;

    void write(int64_t index, const std::vector<uint8_t>& rgba) override;
    void finish() override;
    // Where the file is written until it is committed; empty for standard output.
    const std::string& stagedPath() const { return stagedPath_; }

private:
    [[noreturn]] void fail(const std::string& what);

    VideoEncoding encoding_;
    std::string stagedPath_;  // empty for standard output
    int64_t framesSent_ = 0;
    std::unique_ptr<Subprocess> ffmpeg_;
    std::unique_ptr<StreamRelay> relay_;  // standard output only
};

}  // namespace toolkit
