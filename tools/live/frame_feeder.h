// The live picture's source on a thread of its own: the test scene, a looping video with its sound's spectrum,
// a still image, or a camera, decoded by the same ffmpeg pipes as the render tool. The render thread only ever
// takes the newest finished frame without waiting, so a slow source never stalls the window: the feeder paces
// itself to the source's own frame rate and replaces a frame nobody took.
#pragma once

#include "toolkit/frame_source.h"
#include "tools/live/take_sound.h"

#include <atomic>
#include <memory>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace live {

enum class SourceKind { TestScene, Video, Still, Camera };

struct SourceRequest {
    SourceKind kind = SourceKind::TestScene;
    std::string path;  // file or device
    bool hasSound = false;
    int soundChannels = 0;
    float audioGain = 1.0f;
    bool playSound = false;  // play a video's sound (PulseAudio) alongside its pictures
    // Told when each pass of a video with sound begins, so that a take can carry the sound as it was heard.
    std::shared_ptr<SoundPasses> passes;
    toolkit::SourceFormat format;  // the size frames come out at, and the pace for the test scene and video
};

struct LiveFrame {
    std::vector<uint8_t> rgba;  // format.width × format.height × 4, rows in GL order
    double seconds = 0.0;       // the frame's time within the source (restarts when a video loops)
    std::vector<float> spectrum;  // toolkit::kSpectrumBins magnitudes of the video's sound; empty without sound
    int64_t serial = 0;         // counts every frame published
};

class FrameFeeder {
public:
    // Starts the thread; the first frame follows shortly.
    explicit FrameFeeder(SourceRequest request);
    // Stops the thread and the decoder.
    ~FrameFeeder();
    FrameFeeder(const FrameFeeder&) = delete;
    FrameFeeder& operator=(const FrameFeeder&) = delete;

    // Swaps the newest frame into `frame` when one came since the last call; never waits.
    bool take(LiveFrame& frame);
    // Set when the source failed (a camera that went away, a file ffmpeg cannot decode); the feeder then stops.
    std::optional<std::string> error() const;
    // Frames the feeder replaced before the render thread took them.
    int64_t dropped() const { return dropped_; }
    // Times a video went back to its start.
    int64_t loops() const { return loops_; }

private:
    void run();
    void runOnce(int64_t& serial);
    void publish(LiveFrame& frame);
    bool waitUntil(double seconds);

    SourceRequest request_;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    LiveFrame ready_;
    bool fresh_ = false;
    std::optional<std::string> error_;
    std::atomic<int64_t> dropped_{0};
    std::atomic<int64_t> loops_{0};
    std::chrono::steady_clock::time_point start_;
    std::thread thread_;
};

// The ffmpeg arguments that play `path`'s sound in real time on the default PulseAudio output.
std::vector<std::string> soundPlayerCommand(const std::string& path);

// The ffmpeg arguments that read a V4L2 camera into frames of `format` (letterboxed to keep its shape).
std::vector<std::string> cameraCommand(const std::string& device, const toolkit::SourceFormat& format);

}  // namespace live
