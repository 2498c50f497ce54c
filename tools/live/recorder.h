// Records the picture through the render tool's encoders at a steady frame rate in real time: each output frame
// is the newest picture at its time, so the file plays at the speed the session ran whatever the window's frame
// rate. Encoding runs on a thread of its own behind a short queue.
#pragma once

#include "toolkit/bounded_queue.h"
#include "toolkit/frame_sink.h"
#include "toolkit/media_probe.h"
#include "toolkit/staged_outputs.h"
#include "tools/live/take_sound.h"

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
    // With `makeSound`, a video take carries the sound it makes, put under the pictures when the take is
    // finished; `start` is the take's start in the session seconds that maker counts in.
    Recorder(const std::string& path, int width, int height, toolkit::Rational rate,
             const TakeSoundMaker& makeSound = {}, double start = 0.0);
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
    // After finish(): how the sound went, for the take's notice ("with sound", "without sound: REASON"); empty
    // for a take that was to have none.
    const std::string& soundNote() const { return soundNote_; }
    bool soundLost() const { return soundLost_; }

private:
    void run();
    // Keeps the part of a failed video take that plays, or removes it; throws toolkit::ToolError saying which.
    [[noreturn]] void keepPartOfVideo(const std::string& stagedPath);
    // Puts the sound under the finished pictures; a sound that cannot be had leaves the pictures as they are.
    void addSound();

    std::string path_;
    toolkit::Rational rate_;
    toolkit::StagedOutputs outputs_;  // before the sink, which writes into it
    std::unique_ptr<toolkit::FrameSink> sink_;
    std::unique_ptr<TakeSound> sound_;  // after the outputs: its scratch file is in their staging folder
    bool soundWanted_ = false;
    std::string soundProblem_;  // why the sound could not be kept from the start
    std::string soundNote_;
    bool soundLost_ = false;
    toolkit::BoundedQueue<std::vector<uint8_t>> queue_{4};
    int64_t queued_ = 0;
    std::atomic<int64_t> written_{0};
    std::mutex mutex_;
    std::optional<std::string> error_;
    std::thread thread_;
    bool finished_ = false;
};

}  // namespace live
