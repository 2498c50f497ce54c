// An encoder writing to the tool's standard output: ffmpeg says nothing and exits 0 when the reader goes
// away or the disk behind a redirection fills up, so its output passes through the tool, which sees every
// failed write itself.
#pragma once

#include "toolkit/subprocess.h"

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

namespace toolkit {

class StreamRelay {
public:
    // Copies `child`'s standard output to `fd` until it ends.
    StreamRelay(Subprocess& child, int fd);
    ~StreamRelay();
    StreamRelay(const StreamRelay&) = delete;
    StreamRelay& operator=(const StreamRelay&) = delete;

    // Waits for the child's output to end; the reason the copy broke, empty when everything arrived.
    std::string finish();
    // The reason the copy broke so far, without waiting.
    std::string problem();

private:
    void copy();
    void breakOff(const std::string& reason);

    Subprocess& child_;
    int fd_;
    std::mutex mutex_;
    std::string problem_;
    std::atomic<bool> abandoned_{false};
    std::thread thread_;
};

}  // namespace toolkit
