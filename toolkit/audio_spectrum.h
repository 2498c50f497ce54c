// The audio drive: one magnitude spectrum per video frame, for a plug-in's FFT buffer parameter.
//
// Scaling. The sound is mixed to mono (the mean of its channels) at 44100 Hz. A 4096-sample Hann window,
// centred on the frame's time, is transformed, and bin k (k = 0 … 2047, centre k × 44100 / 4096 ≈ 10.77 Hz
// apart) carries |X[k]| × 2 / Σw = |X[k]| × 4 / 4096: a sine of amplitude A whose frequency sits on a bin
// centre reads A in that bin and A/2 in each neighbour, so a full-scale sine gives 1. The values are then
// multiplied by the user's gain (--audio-gain, default 1). Morvanith's analysis averages bins 1-11 (11-118 Hz)
// and doubles that mean for its low level, so a full-scale 54 Hz sine drives "Audio Flow" at about 0.36 of
// its setting; typical mixed music sits well below full scale, hence the gain.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace toolkit {

constexpr int kFftSize = 4096;
constexpr int kSpectrumBins = kFftSize / 2;
constexpr int kAnalysisRate = 44100;

// One transform size, one plan: made once, reused for every frame.
class SpectrumAnalyser {
public:
    SpectrumAnalyser();
    ~SpectrumAnalyser();
    SpectrumAnalyser(const SpectrumAnalyser&) = delete;
    SpectrumAnalyser& operator=(const SpectrumAnalyser&) = delete;

    // `window` holds kFftSize samples; `bins` receives kSpectrumBins magnitudes scaled as described above.
    void analyse(const float* window, float gain, float* bins);

private:
    struct Plan;
    std::unique_ptr<Plan> plan_;
};

// Mono samples at kAnalysisRate, in order. read() returns fewer than asked only at the end.
class SampleSource {
public:
    virtual ~SampleSource() = default;
    virtual size_t read(float* samples, size_t count) = 0;
    // What the decoder complained about so far (a damaged stream decodes with gaps), empty when nothing.
    virtual std::string problem() const { return {}; }
};

// The sound of a media file from `start` seconds on, decoded by ffmpeg as it is needed. Throws ToolError
// when ffmpeg cannot start.
std::unique_ptr<SampleSource> openSoundFile(const std::string& path, int channels, double start = 0.0);

// A sliding view of a sample stream that keeps only what the next windows can still need, so memory stays
// flat however long the sound is.
class AudioWindow {
public:
    explicit AudioWindow(std::unique_ptr<SampleSource> source);

    // The kFftSize samples centred on `seconds` (from round(seconds × rate) - 2048 up to + 2047), zeros
    // before the start and after the end of the sound. Times must not go backwards between calls.
    void at(double seconds, float* window);
    std::string problem() const { return source_->problem(); }

private:
    void fillUpTo(int64_t end);

    std::unique_ptr<SampleSource> source_;
    std::vector<float> samples_;  // samples_[0] is stream position start_
    int64_t start_ = 0;
    bool ended_ = false;
};

}  // namespace toolkit
