/*
 * Captures sound on a background thread: run starts ffmpeg, reads its interleaved float32 output
 * 512 frames at a time, averages each frame's channels into mono, slides those samples into a ring
 * of kFftSize and appends the raw interleaved chunk to any tape. spectrum copies the ring under
 * mutex_ and analyses the copy outside it. A failure on that thread is kept as text for error and
 * waitUntilHeard, and the destructor sets stop_ and joins, which the thread notices between reads.
 */
#include "tools/live/audio_input.h"

#include "toolkit/tool_error.h"
#include "toolkit/subprocess.h"

#include <algorithm>
#include <chrono>
#include <memory>

namespace live {

// A prefix picks ffmpeg's input format and is stripped: 'alsa:hw:1' gives alsa and 'hw:1',
// 'pulse:x' gives pulse and 'x', and a device with neither prefix goes to pulse unchanged.
std::vector<std::string> audioInputCommand(const std::string& device) {
    std::string format = "pulse";
    std::string name = device;
    if (device.rfind("alsa:", 0) == 0) {
        format = "alsa";
        name = device.substr(5);
    } else if (device.rfind("pulse:", 0) == 0) {
        name = device.substr(6);
    }
    // Output is raw little-endian float32 at kSoundInputFormat's channel count and rate, written
    // to stdout, which run reads.
    return {"ffmpeg", "-nostdin", "-v", "error", "-f", format, "-i", name,
            "-ac", std::to_string(kSoundInputFormat.channels), "-ar", std::to_string(kSoundInputFormat.rate),
            "-f", "f32le", "pipe:1"};
}

AudioInput::AudioInput(const std::string& device, float gain)
    : command_(audioInputCommand(device)), gain_(gain), ring_(toolkit::kFftSize, 0.0f),
      window_(toolkit::kFftSize, 0.0f) {
    thread_ = std::thread([this] { run(); });
}

AudioInput::~AudioInput() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
}

void AudioInput::run() {
    try {
        toolkit::Subprocess ffmpeg(command_, toolkit::Subprocess::Stream::Null, toolkit::Subprocess::Stream::Pipe);
        // About 12 ms of sound a read: the spectrum follows the sound closely and stopping is quick.
        constexpr size_t kFrames = 512;
        const size_t channels = static_cast<size_t>(kSoundInputFormat.channels);
        std::vector<float> chunk(kFrames * channels);
        std::vector<float> mono(kFrames);
        while (!stop_) {
            const size_t bytes = ffmpeg.readFully(chunk.data(), chunk.size() * sizeof(float));
            // A trailing partial frame is dropped: 4092 bytes of stereo floats give 511 frames.
            const size_t frames = bytes / sizeof(float) / channels;
            if (frames > 0) heard_ = true;
            for (size_t frame = 0; frame < frames; ++frame) {
                float sum = 0.0f;
                for (size_t channel = 0; channel < channels; ++channel) sum += chunk[frame * channels + channel];
                mono[frame] = sum / static_cast<float>(channels);
            }
            const auto got = static_cast<std::ptrdiff_t>(frames);
            std::shared_ptr<SoundTape> tape;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                // The ring keeps its length: the got oldest samples leave and got new ones join at
                // the end, which holds while kFrames is no more than kFftSize.
                ring_.erase(ring_.begin(), ring_.begin() + got);
                ring_.insert(ring_.end(), mono.begin(), mono.begin() + got);
                // A closed tape is released here; the shared_ptr copy lets append run outside the
                // lock even if tapeInto replaces the tape meanwhile.
                if (tape_ && !tape_->open()) tape_.reset();
                tape = tape_;
            }
            // Written outside the lock: the spectrum never waits on the disk.
            if (tape) tape->append(chunk.data(), frames * channels);
            // A short read means ffmpeg's output has ended; the thrown error is caught below and
            // stored, and the ring keeps its last samples.
            if (bytes < chunk.size() * sizeof(float)) {
                ffmpeg.closeOutput();
                const int status = ffmpeg.wait();
                const std::string reason = ffmpeg.lastErrorLine();
                throw toolkit::ToolError("sound input stopped: " +
                                          (reason.empty() ? "ffmpeg exited with status " + std::to_string(status)
                                                          : reason));
            }
        }
    } catch (const std::exception& failure) {
        std::lock_guard<std::mutex> lock(mutex_);
        error_ = failure.what();
    }
}

void AudioInput::spectrum(std::vector<float>& bins) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        std::copy(ring_.begin(), ring_.end(), window_.begin());
    }
    bins.resize(toolkit::kSpectrumBins);
    analyser_.analyse(window_.data(), gain_, bins.data());
}

// Polls every 20 ms and returns early on a stored failure; after the deadline, an input that is
// running but silent gives nullopt.
std::optional<std::string> AudioInput::waitUntilHeard(double seconds) const {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!heard_ && std::chrono::steady_clock::now() < until) {
        if (std::optional<std::string> failure = error()) return failure;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return heard_ ? std::nullopt : error();
}

void AudioInput::tapeInto(std::shared_ptr<SoundTape> tape) {
    std::lock_guard<std::mutex> lock(mutex_);
    tape_ = std::move(tape);
}

std::optional<std::string> AudioInput::error() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return error_;
}

}  // namespace live
