/*
 * Runs the live source on the feeder's own thread: run calls runOnce, which opens the pictures (a
 * camera through an ffmpeg pipe, anything else through toolkit::openPictures), wraps them with the
 * sound's analysis in an AnalysedSource and reads frames by index. Each frame gets its time within
 * the pass and a serial that keeps counting across passes. Unless the source is a camera, the
 * frame waits until its time since start_. publish then swaps it into ready_ under the mutex,
 * where take swaps it out. A video starts a new pass at its end; any exception ends the thread and
 * is kept for error().
 */
#include "tools/live/frame_feeder.h"

#include "toolkit/analysed_source.h"
#include "toolkit/frame_timing.h"
#include "toolkit/tool_error.h"
#include "toolkit/subprocess.h"

#include <chrono>

namespace live {
namespace {

using Clock = std::chrono::steady_clock;

// Reads raw RGBA frames from the piped output of the ffmpeg process built by cameraCommand, which
// starts as soon as the source is made.
class CameraSource final : public toolkit::FrameSource {
public:
    CameraSource(const std::string& device, const toolkit::SourceFormat& format)
        : device_(device), format_(format),
          ffmpeg_(cameraCommand(device, format), toolkit::Subprocess::Stream::Null,
                  toolkit::Subprocess::Stream::Pipe) {}

    // The frame index is ignored: a camera only ever gives its present picture.
    bool read(int64_t, std::vector<uint8_t>& rgba) override {
        // Example: 640 × 480 × 4 = 1,228,800 bytes; casting to size_t before multiplying keeps
        // large formats out of int arithmetic.
        const size_t size = static_cast<size_t>(format_.width) * format_.height * 4;
        rgba.resize(size);
        // A short read means ffmpeg's output ended, so the pipe is closed, the process reaped and
        // the error carries ffmpeg's last error line, or its exit status when it printed none.
        if (ffmpeg_.readFully(rgba.data(), size) == size) return true;
        ffmpeg_.closeOutput();
        const int status = ffmpeg_.wait();
        const std::string reason = ffmpeg_.lastErrorLine();
        throw toolkit::ToolError("camera '" + device_ + "' stopped: " +
                                  (reason.empty() ? "ffmpeg exited with status " + std::to_string(status) : reason));
    }

private:
    std::string device_;
    toolkit::SourceFormat format_;
    toolkit::Subprocess ffmpeg_;
};

}  // namespace

// Scales to fit inside width × height keeping the camera's shape, pads to exactly that size with
// the picture centred, then flips so rows arrive in GL order; a 1280×720 camera into 640×640
// scales to 640×360 with (640 − 360) / 2 = 140 rows of padding above and below.
std::vector<std::string> cameraCommand(const std::string& device, const toolkit::SourceFormat& format) {
    const std::string w = std::to_string(format.width), h = std::to_string(format.height);
    return {"ffmpeg", "-nostdin", "-v", "error", "-f", "v4l2", "-i", device, "-map", "0:v:0",
            "-vf", "scale=" + w + ":" + h + ":force_original_aspect_ratio=decrease,pad=" + w + ":" + h +
                       ":(ow-iw)/2:(oh-ih)/2,vflip",
            "-f", "rawvideo", "-pix_fmt", "rgba", "pipe:1"};
}

// -re makes ffmpeg read at the file's own rate, so the sound plays in real time; only the first
// audio stream goes out, to PulseAudio.
std::vector<std::string> soundPlayerCommand(const std::string& path) {
    return {"ffmpeg", "-nostdin", "-v", "error", "-re", "-i", path, "-map", "0:a:0", "-f", "pulse", "morvanith-live"};
}

// The thread starts only after request_ is set, so run always sees the whole request.
FrameFeeder::FrameFeeder(SourceRequest request) : request_(std::move(request)) { thread_ = std::thread([this] { run(); }); }

// The read loop and waitUntil check stop_, so the thread ends at its next check and join can
// return.
FrameFeeder::~FrameFeeder() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
}

// The swap hands the caller's old buffers to ready_, so the next publish reuses them instead of
// allocating; clearing fresh_ keeps one frame from being taken twice.
bool FrameFeeder::take(LiveFrame& frame) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!fresh_) return false;
    std::swap(frame, ready_);
    fresh_ = false;
    return true;
}

std::optional<std::string> FrameFeeder::error() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return error_;
}

// A frame still fresh here was never taken, so replacing it counts as a drop; the swap leaves the
// replaced frame's buffers in `frame` for the next read to fill.
void FrameFeeder::publish(LiveFrame& frame) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (fresh_) ++dropped_;
    std::swap(frame, ready_);
    fresh_ = true;
}

// Sleeps in short steps so that stopping never waits for a whole frame; false once asked to stop.
bool FrameFeeder::waitUntil(double seconds) {
    // Deadlines count from start_, the start of the pass, so pacing never drifts; waiting 1.0 s
    // takes about fifty 20 ms steps, the last one cut to what remains.
    static const Clock::duration kStep = std::chrono::milliseconds(20);
    const Clock::time_point until = start_ + std::chrono::duration_cast<Clock::duration>(
                                                 std::chrono::duration<double>(seconds));
    while (!stop_) {
        const Clock::time_point now = Clock::now();
        if (now >= until) return true;
        std::this_thread::sleep_for(std::min<Clock::duration>(until - now, kStep));
    }
    return false;
}

void FrameFeeder::run() {
    // The serial lives outside the passes, so frames keep getting new numbers after a video
    // restarts.
    int64_t serial = 0;
    try {
        while (!stop_) {
            runOnce(serial);
            // Only a video starts over and counts a loop; a test scene or camera pass runs until
            // stop, and a still idles until stop.
            if (request_.kind != SourceKind::Video) break;
            ++loops_;
        }
    } catch (const std::exception& failure) {
        // error_ is written under the mutex because error() reads it from another thread.
        std::lock_guard<std::mutex> lock(mutex_);
        error_ = failure.what();
    }
}

// One pass through the source: a video to its end, anything else until told to stop.
void FrameFeeder::runOnce(int64_t& serial) {
    // The pictures are opened anew each pass, so a video starts again from frame 0.
    std::unique_ptr<toolkit::FrameSource> pictures;
    if (request_.kind == SourceKind::Camera)
        pictures = std::make_unique<CameraSource>(request_.path, request_.format);
    else
        pictures = toolkit::openPictures(request_.kind == SourceKind::TestScene ? toolkit::PictureKind::TestScene
                                         : request_.kind == SourceKind::Still   ? toolkit::PictureKind::Still
                                                                                : toolkit::PictureKind::Video,
                                         request_.path, request_.format, 0);
    std::optional<toolkit::SoundInput> soundInput;
    // Only a video that has sound gets its spectrum analysed.
    if (request_.kind == SourceKind::Video && request_.hasSound)
        soundInput = toolkit::SoundInput{request_.path, request_.soundChannels, 0.0, request_.audioGain};
    toolkit::AnalysedSource source(std::move(pictures), request_.format.frameRate, soundInput);
    const bool paced = request_.kind != SourceKind::Camera;
    // The player paces itself (-re) from the same moment as the pictures, and goes when this pass ends; a
    // machine without a sound server simply stays silent.
    std::unique_ptr<toolkit::Subprocess> player;
    // A player that cannot start is dropped and the pictures go on silent.
    if (source.hasSound() && request_.playSound) {
        try {
            player = std::make_unique<toolkit::Subprocess>(soundPlayerCommand(request_.path),
                                                          toolkit::Subprocess::Stream::Null,
                                                          toolkit::Subprocess::Stream::Null);
        } catch (const std::exception&) {
            player.reset();
        }
    }
    // A still does not change: one frame is enough until something asks for another source.
    const bool once = request_.kind == SourceKind::Still;
    // Takes are told just before start_ is set, so their sound lines up with the pass's first
    // frame.
    if (source.hasSound() && request_.passes) request_.passes->beginNow();
    start_ = Clock::now();
    LiveFrame frame;
    // The index restarts at 0 each pass, so frame times restart when a video loops.
    for (int64_t index = 0; !stop_; ++index) {
        const double seconds = toolkit::frameTime(index, request_.format.frameRate);
        // No frame at index 0 means the source is empty and is an error; later it is the end of a
        // video, and run starts the next pass.
        if (!source.read(index, frame.rgba, frame.spectrum)) {
            if (index == 0) throw toolkit::ToolError("'" + request_.path + "' has no frames");
            return;
        }
        frame.seconds = seconds;
        frame.serial = serial++;
        // The frame is decoded before the wait, so decoding overlaps it; a camera publishes as
        // soon as ffmpeg delivers.
        if (paced && !waitUntil(seconds)) return;
        publish(frame);
        // A still publishes its one frame and then idles in 20 ms steps instead of reading again.
        if (once) {
            while (!stop_) std::this_thread::sleep_for(std::chrono::milliseconds(20));
            return;
        }
    }
}

}  // namespace live
