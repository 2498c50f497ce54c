// PNG outputs: a numbered sequence, one chosen frame, and a contact sheet of evenly spaced frames.
#pragma once

#include "toolkit/frame_sink.h"
#include "toolkit/staged_outputs.h"

#include <memory>
#include <string>
#include <vector>

namespace toolkit {

// True when `path` holds exactly one printf-style frame-number field (%d or %0Nd) and no other '%'.
bool isSequencePattern(const std::string& path);
// The pattern with the field filled in.
std::string sequencePath(const std::string& pattern, int64_t index);

// One PNG per frame, named by the pattern, staged in `outputs` until the whole run is done: frames of an
// earlier render under the same names stay untouched unless this one completes.
class PngSequence final : public FrameSink {
public:
    PngSequence(StagedOutputs& outputs, std::string pattern, int width, int height);

    void write(int64_t index, const std::vector<uint8_t>& rgba) override;
    void finish() override {}

private:
    StagedOutputs& outputs_;
    std::string pattern_;
    int width_;
    int height_;
};

// The PNG of one frame; the others pass by. A negative frame number is the last one of an input whose length
// is not known in advance.
class SingleFramePng final : public FrameSink {
public:
    SingleFramePng(StagedOutputs& outputs, std::string path, int width, int height, int64_t frame);

    void write(int64_t index, const std::vector<uint8_t>& rgba) override;
    void finish() override;

private:
    StagedOutputs& outputs_;
    std::string path_;
    int width_;
    int height_;
    int64_t frame_;  // negative: the last frame, whichever that is
    bool written_ = false;
    std::vector<uint8_t> last_;
};

// Frame indexes a sheet of `tiles` shows from a render of `frames` frames: first and last included, the rest
// evenly between; fewer when there are fewer frames.
std::vector<int64_t> contactSheetFrames(int64_t frames, int tiles);

// A grid of downscaled frames, so a person can see a whole render at a glance.
class ContactSheet final : public FrameSink {
public:
    ContactSheet(StagedOutputs& outputs, std::string path, int width, int height, int64_t frames, int tiles);

    void write(int64_t index, const std::vector<uint8_t>& rgba) override;
    // Frames the render never reached (the input ended early) repeat the last frame it did reach.
    void finish() override;

    int tileWidth() const { return tileWidth_; }
    int tileHeight() const { return tileHeight_; }

private:
    void place(size_t tile, const std::vector<uint8_t>& rgba);

    StagedOutputs& outputs_;
    std::string path_;
    int width_;
    int height_;
    std::vector<int64_t> frames_;
    int columns_ = 1;
    int rows_ = 1;
    int tileWidth_ = 1;
    int tileHeight_ = 1;
    std::vector<uint8_t> sheet_;
    size_t placed_ = 0;
    std::vector<uint8_t> last_;
};

}  // namespace toolkit
