// Records the picture through the render tool's encoders at a steady frame rate in real time: each output frame
// is the newest picture at its time, so the file plays at the speed the session ran whatever the window's frame
// rate. Encoding runs on a thread of its own behind a short queue.
#pragma once

#include "toolkit/bounded_queue.h"
#include "toolkit/frame_sink.h"
#include "toolkit/media_probe.h"
#include "toolkit/staged_outputs.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace live {

// Throws toolkit::ToolError unless `path` names something a recording can be written as, in a writable folder.
void checkRecordingName(const std::string& path);

// Checks the name and makes the sink for it, staged in `outputs`: a video in the codec the render tool gives its
// extension, or a PNG sequence for a name with a frame number field and .png. Throws toolkit::ToolError for
// anything else.
std::unique_ptr<toolkit::FrameSink> makeRecordingSink(const std::string& path, int width, int height,
                                                     toolkit::Rational rate, toolkit::StagedOutputs& outputs);

// How many output frames at `rate` are due by `seconds` (frames 0 .. n-1 have their times at or before it).
int64_t framesDue(double seconds, toolkit::Rational rate);

class Recorder {
public:
    Recorder(const std::string& path, int width, int height, toolkit::Rational rate);
    // Abandons an unfinished recording: nothing is left behind.
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    const std::string& path() const { return path_; }
    // The picture at `seconds` since the recording started (rows in GL order).
    void offer(double seconds, const std::vector<uint8_t>& rgba);
    // Completes the file; throws toolkit::ToolError with the encoder's reason. A recording whose writing
    // failed keeps what was written whole before the failure: a PNG sequence its frames, a video the part that
    // plays.
    void finish();
    // True once a frame could not be written (a full disk): the recording goes no further.
    bool failed();
    int64_t framesWritten() const { return written_; }

private:
    void run();
    // Keeps the part of a failed video take that plays, or removes it; throws toolkit::ToolError saying which.
    [[noreturn]] void keepPartOfVideo(const std::string& stagedPath);

    std::string path_;
    toolkit::Rational rate_;
    toolkit::StagedOutputs outputs_;  // before the sink, which writes into it
    std::unique_ptr<toolkit::FrameSink> sink_;
    toolkit::BoundedQueue<std::vector<uint8_t>> queue_{4};
    int64_t queued_ = 0;
    std::atomic<int64_t> written_{0};
    std::mutex mutex_;
    std::optional<std::string> error_;
    std::thread thread_;
    bool finished_ = false;
};

}  // namespace live
