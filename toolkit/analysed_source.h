// A picture source read together with the spectrum of its sound at each frame's time: what both tools hand a
// plug-in per frame (the render tool's decoding stage and the live tool's feeder).
#pragma once

#include "toolkit/audio_spectrum.h"
#include "toolkit/frame_source.h"
#include "toolkit/media_probe.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace toolkit {

// The sound whose spectrum drives the plug-in: a media file's first audio stream.
struct SoundInput {
    std::string path;
    int channels = 0;
    double start = 0.0;  // seconds into the file that frame 0's time stands for
    float gain = 1.0f;   // multiplies every bin (--audio-gain)
};

enum class PictureKind { TestScene, Still, Video };

// Opens the pictures; a video stops after `maxFrames` (0: at its end).
std::unique_ptr<FrameSource> openPictures(PictureKind kind, const std::string& path, const SourceFormat& format,
                                          int64_t maxFrames);

class AnalysedSource {
public:
    // Without `sound` every frame's spectrum is empty. Throws ToolError when ffmpeg cannot start.
    AnalysedSource(std::unique_ptr<FrameSource> pictures, Rational frameRate, const std::optional<SoundInput>& sound);
    // The sound as samples already decoded from its start (null for none); for tests.
    AnalysedSource(std::unique_ptr<FrameSource> pictures, Rational frameRate, std::unique_ptr<SampleSource> sound,
                   float gain);

    // Frame `index` (0, 1, 2, … in order) into `rgba`, and its spectrum into `spectrum` (kSpectrumBins
    // magnitudes, or cleared without sound); false when the pictures have no such frame.
    bool read(int64_t index, std::vector<uint8_t>& rgba, std::vector<float>& spectrum);
    bool hasSound() const { return sound_ != nullptr; }
    // After read() said false: what the picture decoder complained of at the end; empty for a plain end.
    std::string endProblem() const { return pictures_->endProblem(); }
    // What the sound decoder complained of so far; empty when nothing.
    std::string soundProblem() const { return sound_ ? sound_->problem() : std::string(); }

private:
    std::unique_ptr<FrameSource> pictures_;
    Rational frameRate_;
    float gain_ = 1.0f;
    std::unique_ptr<AudioWindow> sound_;
    std::unique_ptr<SpectrumAnalyser> analyser_;
    std::vector<float> window_;
};

}  // namespace toolkit
