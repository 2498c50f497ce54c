// Live sound from a capture device (PulseAudio, or ALSA with an "alsa:" prefix) through ffmpeg, analysed into
// the same spectrum as a video's sound. A thread keeps the newest window of samples; the render thread takes
// its spectrum without waiting. The sound comes in stereo, as a take keeps it, and is analysed as mono.
#pragma once

#include "toolkit/audio_spectrum.h"
#include "tools/live/take_sound.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace live {

class AudioInput {
public:
    // Starts ffmpeg; throws toolkit::ToolError when it cannot start.
    AudioInput(const std::string& device, float gain);
    ~AudioInput();
    AudioInput(const AudioInput&) = delete;
    AudioInput& operator=(const AudioInput&) = delete;

    // The spectrum of the newest toolkit::kFftSize samples (zeros before any arrive).
    void spectrum(std::vector<float>& bins);
    std::optional<std::string> error() const;
    // Waits until the first sound arrives or the input fails, at most `seconds`: the reason when it failed.
    // A device that opens but stays silent is no failure.
    std::optional<std::string> waitUntilHeard(double seconds) const;
    // The samples as they come, into `tape` until it is closed.
    void tapeInto(std::shared_ptr<SoundTape> tape);

private:
    void run();

    std::vector<std::string> command_;
    float gain_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> heard_{false};
    mutable std::mutex mutex_;
    std::vector<float> ring_;  // the newest kFftSize samples, oldest first
    std::optional<std::string> error_;
    std::vector<float> window_;
    toolkit::SpectrumAnalyser analyser_;
    std::shared_ptr<SoundTape> tape_;
    std::thread thread_;
};

// The format samples come in: stereo at the analysis rate.
constexpr SoundFormat kSoundInputFormat{toolkit::kAnalysisRate, 2};

// The ffmpeg arguments that capture `device` as kSoundInputFormat.
std::vector<std::string> audioInputCommand(const std::string& device);

}  // namespace live
