// H.264 video through Debian's ffmpeg: raw RGBA frames go down a pipe, and the sound of the input (or of
// --audio) is taken straight from its file, copied when the container can carry its codec and encoded to AAC
// otherwise.
#pragma once

#include "toolkit/frame_sink.h"
#include "toolkit/media_probe.h"
#include "toolkit/output_file.h"
#include "toolkit/subprocess.h"

#include <memory>
#include <optional>
#include <string>

namespace render {

struct VideoEncoding {
    std::string path;  // .mp4, .mov or .mkv
    int width = 0;
    int height = 0;
    Rational frameRate;
    int crf = 18;
    std::string preset = "medium";
    // The file whose first audio stream is muxed in, with its codec; empty path for none.
    std::string soundPath;
    std::string soundCodec;
    double duration = 0.0;  // of the video, to cut the sound to
};

// The ffmpeg arguments for an encoding into `outputPath`; exposed for tests.
std::vector<std::string> encoderCommand(const VideoEncoding& encoding, const std::string& outputPath);

class VideoEncoder final : public FrameSink {
public:
    explicit VideoEncoder(const VideoEncoding& encoding);
    ~VideoEncoder() override;

    void write(int64_t index, const std::vector<uint8_t>& rgba) override;
    void finish() override;

private:
    [[noreturn]] void fail(const std::string& what);

    VideoEncoding encoding_;
    OutputFile file_;
    std::unique_ptr<Subprocess> ffmpeg_;
};

}  // namespace render
