// An encoder writing to the tool's standard output: ffmpeg says nothing and exits 0 when the reader goes
// away or the disk behind a redirection fills up, so its output passes through the tool, which sees every
// failed write itself.
#pragma once

#include "toolkit/subprocess.h"

#include <string>
#include <thread>

namespace render {

class StreamRelay {
public:
    // Copies `child`'s standard output to `fd` until it ends.
    StreamRelay(Subprocess& child, int fd);
    ~StreamRelay();
    StreamRelay(const StreamRelay&) = delete;
    StreamRelay& operator=(const StreamRelay&) = delete;

    // Waits for the child's output to end; the reason the copy broke, empty when everything arrived.
    std::string finish();

private:
    void copy();

    Subprocess& child_;
    int fd_;
    std::string problem_;
    std::thread thread_;
};

}  // namespace render
