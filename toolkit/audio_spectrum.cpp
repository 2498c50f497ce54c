/*
 * Turns a media file's sound into one magnitude spectrum per frame time. FfmpegSamples runs ffmpeg
 * to decode the first audio stream into headerless mono 32-bit floats at kAnalysisRate on a pipe.
 * AudioWindow buffers that stream and cuts out kFftSize samples centred on each requested time.
 * SpectrumAnalyser multiplies those samples by a Hann curve and runs one FFTW real-to-complex
 * plan, reused on every call. Times given to AudioWindow::at must not go backwards, because
 * samples behind the window are dropped. Every analyser plans and destroys its FFT under one
 * shared mutex.
 */
#include "toolkit/audio_spectrum.h"

#include "toolkit/media_probe.h"
#include "toolkit/tool_error.h"
#include "toolkit/subprocess.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace toolkit {
namespace {

// FFTW's planner is not thread-safe; only the planning calls need the lock.
std::mutex& plannerMutex() {
    // A function-local static is built once, on first use, and C++11 makes that first construction
    // thread-safe. Every SpectrumAnalyser's constructor and destructor locks this same mutex.
    static std::mutex mutex;
    return mutex;
}

class FfmpegSamples final : public SampleSource {
public:
    // ffmpeg starts here, so a missing ffmpeg surfaces when openSoundFile is called, not at the
    // first read.
    FfmpegSamples(const std::string& path, int channels, double start)
        : child_(command(path, channels, start), Subprocess::Stream::Null, Subprocess::Stream::Pipe) {}

    size_t read(float* samples, size_t count) override {
        // Bytes are turned back into whole samples by integer division. Asking for 4096 samples
        // asks for 16384 bytes; if only 16382 bytes come back, this returns 4095, and the partial
        // sample is lost.
        return child_.readFully(samples, count * sizeof(float)) / sizeof(float);
    }

    std::string problem() const override { return child_.lastErrorLine(); }

private:
    static std::vector<std::string> command(const std::string& path, int channels, double start) {
        std::vector<std::string> arguments = {"ffmpeg", "-nostdin", "-v", "error"};
        // Placed before -i, -ss seeks the input, so ffmpeg's output starts at `start`. With a
        // start of 0 the seek is left out.
        if (start > 0.0) arguments.insert(arguments.end(), {"-ss", ffmpegSeconds(start)});
        // 0:a:0 selects the first audio stream of the only input.
        arguments.insert(arguments.end(), {"-i", ffmpegFile(path), "-map", "0:a:0"});
        // An explicit mean of the channels: ffmpeg's own downmix weights them by 1/√2, which would read a
        // stereo sine 3 dB louder than the same sine in mono.
        if (channels > 1) {
            // For 2 channels this builds "pan=mono|c0=1/2*c0+1/2*c1". For 3 channels it builds
            // 1/3*c0+1/3*c1+1/3*c2.
            std::string pan = "pan=mono|c0=";
            for (int channel = 0; channel < channels; ++channel)
                pan += (channel ? "+" : "") + std::string("1/") + std::to_string(channels) + "*c" +
                       std::to_string(channel);
            arguments.insert(arguments.end(), {"-af", pan});
        }
        // Mono, resampled to kAnalysisRate, as raw f32le with no header. read() reinterprets these
        // bytes directly as floats.
        arguments.insert(arguments.end(),
                         {"-ac", "1", "-ar", std::to_string(kAnalysisRate), "-f", "f32le", "-c:a", "pcm_f32le",
                          "pipe:1"});
        return arguments;
    }

    Subprocess child_;
};

}  // namespace

// Holds the FFTW buffers and plan, the Hann curve, and the factor that makes a full-scale
// bin-centred sine read 1.
struct SpectrumAnalyser::Plan {
    float* input = nullptr;
    fftwf_complex* output = nullptr;
    fftwf_plan plan = nullptr;
    std::vector<float> window;
    float scale = 0.0f;
};

SpectrumAnalyser::SpectrumAnalyser() : plan_(std::make_unique<Plan>()) {
    plan_->input = fftwf_alloc_real(kFftSize);
    // A real-to-complex transform of N samples yields N/2+1 complex values, here 2049.
    plan_->output = fftwf_alloc_complex(kFftSize / 2 + 1);
    {
        std::lock_guard<std::mutex> lock(plannerMutex());
        // FFTW_ESTIMATE: no timing runs, so the plan (and with it the rounding) is the same on every run.
        plan_->plan = fftwf_plan_dft_r2c_1d(kFftSize, plan_->input, plan_->output, FFTW_ESTIMATE);
    }
    plan_->window.resize(kFftSize);
    double sum = 0.0;
    for (int n = 0; n < kFftSize; ++n) {
        // Periodic Hann: its sum is exactly N/2, and a bin-centred sine leaks into the two neighbours only.
        const double w = 0.5 - 0.5 * std::cos(2.0 * 3.14159265358979323846 * n / kFftSize);
        plan_->window[static_cast<size_t>(n)] = static_cast<float>(w);
        sum += w;
    }
    // The periodic Hann sum is N/2 = 2048, so scale = 2/2048 = 4/4096 ≈ 0.000977.
    plan_->scale = static_cast<float>(2.0 / sum);
}

SpectrumAnalyser::~SpectrumAnalyser() {
    // Destroying a plan also touches the planner, so it takes the same lock as planning.
    std::lock_guard<std::mutex> lock(plannerMutex());
    fftwf_destroy_plan(plan_->plan);
    fftwf_free(plan_->input);
    fftwf_free(plan_->output);
}

void SpectrumAnalyser::analyse(const float* window, float gain, float* bins) {
    // The plan is bound to plan_->input, so every window must be copied into that buffer before
    // execution.
    for (int n = 0; n < kFftSize; ++n) plan_->input[n] = window[n] * plan_->window[static_cast<size_t>(n)];
    fftwf_execute(plan_->plan);
    const float scale = plan_->scale * gain;
    // Only bins 0 … 2047 are kept; the Nyquist value at index 2048 is not written. For a
    // bin-centred sine of amplitude A, |X[k]| = A·2048/2, and multiplying by 2/2048 gives A.
    for (int k = 0; k < kSpectrumBins; ++k) {
        const float re = plan_->output[k][0];
        const float im = plan_->output[k][1];
        bins[k] = std::sqrt(re * re + im * im) * scale;
    }
}

std::unique_ptr<SampleSource> openSoundFile(const std::string& path, int channels, double start) {
    return std::make_unique<FfmpegSamples>(path, channels, start);
}

AudioWindow::AudioWindow(std::unique_ptr<SampleSource> source) : source_(std::move(source)) {}

void AudioWindow::fillUpTo(int64_t end) {
    // ended_ stops all further reads once a read comes back short.
    while (!ended_ && start_ + static_cast<int64_t>(samples_.size()) < end) {
        const size_t wanted = static_cast<size_t>(end - start_) - samples_.size();
        // Reads at least a whole window at a time. For example, with start_ = 0, an empty buffer
        // and end = 2048, it reads 4096 samples, not 2048.
        const size_t chunk = std::max<size_t>(wanted, kFftSize);
        const size_t old = samples_.size();
        samples_.resize(old + chunk);
        const size_t got = source_->read(samples_.data() + old, chunk);
        samples_.resize(old + got);
        if (got < chunk) ended_ = true;
    }
}

void AudioWindow::at(double seconds, float* window) {
    // At 1.0 s the centre is 44100, first is 42052 and end is 46148.
    const int64_t centre = std::llround(seconds * kAnalysisRate);
    const int64_t first = centre - kFftSize / 2;
    const int64_t end = first + kFftSize;
    // Drop what no later window can reach; compacting only past a whole window keeps the copying rare.
    if (first - start_ > kFftSize) {
        const int64_t drop = std::min<int64_t>(first - start_, static_cast<int64_t>(samples_.size()));
        samples_.erase(samples_.begin(), samples_.begin() + drop);
        start_ += drop;
    }
    fillUpTo(end);
    const int64_t available = start_ + static_cast<int64_t>(samples_.size());
    // Positions below zero, as at 0 s where first is -2048, and positions past the decoded end
    // read as zeros.
    for (int64_t position = first; position < end; ++position) {
        const bool inside = position >= start_ && position < available;
        window[position - first] = inside ? samples_[static_cast<size_t>(position - start_)] : 0.0f;
    }
}

}  // namespace toolkit
