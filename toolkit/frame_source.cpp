#include "toolkit/frame_source.h"

#include "toolkit/frame_timing.h"
#include "toolkit/tool_error.h"
#include "toolkit/test_scene.h"


namespace toolkit {
namespace {

class TestSceneSource final : public FrameSource {
public:
    explicit TestSceneSource(const SourceFormat& format) : format_(format) {}

    bool read(int64_t index, std::vector<uint8_t>& rgba) override {
        paintTestScene(frameTime(index, format_.frameRate), format_.width, format_.height, rgba);
        return true;
    }

private:
    SourceFormat format_;
};

class VideoSource final : public FrameSource {
public:
    VideoSource(const std::string& path, const SourceFormat& format, int64_t maxFrames)
        : path_(path), format_(format),
          ffmpeg_(decoderCommand(path, format, maxFrames), Subprocess::Stream::Null, Subprocess::Stream::Pipe) {}

    bool read(int64_t, std::vector<uint8_t>& rgba) override {
        const size_t size = static_cast<size_t>(format_.width) * format_.height * 4;
        rgba.resize(size);
        if (!ended_ && ffmpeg_.readFully(rgba.data(), size) == size) {
            ++frames_;
            return true;
        }
        ended_ = true;
        ffmpeg_.closeOutput();
        const int status = ffmpeg_.wait();
        // A decoder that fails after some frames has still given a usable (shorter) clip; one that gave
        // nothing has failed.
        const std::string reason = ffmpeg_.lastErrorLine();
        if (frames_ == 0)
            throw ToolError("cannot decode '" + path_ + "': " +
                              (reason.empty() ? "ffmpeg exited with status " + std::to_string(status) : reason));
        problem_ = status != 0 && reason.empty() ? "ffmpeg exited with status " + std::to_string(status) : reason;
        return false;
    }

    std::string endProblem() const override { return problem_; }

private:
    std::string path_;
    SourceFormat format_;
    Subprocess ffmpeg_;
    int64_t frames_ = 0;
    bool ended_ = false;
    std::string problem_;
};

class StillSource final : public FrameSource {
public:
    StillSource(const std::string& path, const SourceFormat& format) {
        VideoSource decoder(path, format, 1);
        decoder.read(0, picture_);
    }

    bool read(int64_t, std::vector<uint8_t>& rgba) override {
        rgba = picture_;
        return true;
    }

private:
    std::vector<uint8_t> picture_;
};

}  // namespace

std::vector<std::string> decoderCommand(const std::string& path, const SourceFormat& format, int64_t maxFrames) {
    const std::string rate = std::to_string(format.frameRate.numerator) + "/" +
                             std::to_string(format.frameRate.denominator);
    // fps= makes a variable-rate file constant-rate, so frame i is at time i / rate; vflip hands the rows over
    // in GL order at no cost (it only flips ffmpeg's stride).
    const std::string fit = format.fitFilter.empty() ? "scale=" + std::to_string(format.width) + ":" +
                                                           std::to_string(format.height) + ":flags=bicubic"
                                                     : format.fitFilter;
    std::vector<std::string> command = {"ffmpeg", "-nostdin", "-v", "error"};
    if (format.start > 0.0) command.insert(command.end(), {"-ss", ffmpegSeconds(format.start)});
    // The first frame alone needs no constant rate, and a song's cover picture (a stream of one frame that
    // claims 90000 fps) gives the fps filter nothing to pick.
    const std::string resample = maxFrames == 1 && format.start <= 0.0 ? "" : "fps=" + rate + ",";
    command.insert(command.end(), {"-i", ffmpegFile(path), "-map", "0:v:0", "-vf", resample + fit + ",vflip", "-f",
                                   "rawvideo", "-pix_fmt", "rgba"});
    if (maxFrames > 0) command.insert(command.end(), {"-frames:v", std::to_string(maxFrames)});
    command.push_back("pipe:1");
    return command;
}

std::unique_ptr<FrameSource> openTestScene(const SourceFormat& format) {
    return std::make_unique<TestSceneSource>(format);
}

std::unique_ptr<FrameSource> openStill(const std::string& path, const SourceFormat& format) {
    return std::make_unique<StillSource>(path, format);
}

std::unique_ptr<FrameSource> openVideo(const std::string& path, const SourceFormat& format, int64_t maxFrames) {
    return std::make_unique<VideoSource>(path, format, maxFrames);
}

}  // namespace toolkit
