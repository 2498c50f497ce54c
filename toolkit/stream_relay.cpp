#include "toolkit/stream_relay.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <unistd.h>
#include <vector>

namespace toolkit {

StreamRelay::StreamRelay(Subprocess& child, int fd) : child_(child), fd_(fd), thread_([this] { copy(); }) {}

StreamRelay::~StreamRelay() {
    if (thread_.joinable()) {
        abandoned_ = true;
        child_.kill();
        thread_.join();
    }
}

void StreamRelay::breakOff(const std::string& reason) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        problem_ = reason;
    }
    // The encoder has nowhere to put the rest: ending its output ends it.
    child_.closeOutput();
}

void StreamRelay::copy() {
    std::vector<char> buffer(1 << 16);
    for (;;) {
        const size_t got = child_.readFully(buffer.data(), buffer.size());
        for (size_t done = 0; done < got;) {
            // A reader that takes nothing blocks the write for ever; waiting in steps lets a stop (or the
            // encoder being abandoned) end the copy.
            pollfd writable{fd_, POLLOUT, 0};
            const int ready = poll(&writable, 1, 100);
            if (abandoned_ || allChildrenKilled()) return breakOff("stopped");
            if (ready == 0 || (ready < 0 && errno == EINTR)) continue;
            const ssize_t wrote = ::write(fd_, buffer.data() + done, got - done);
            if (wrote < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (wrote <= 0) return breakOff(wrote < 0 ? std::strerror(errno) : "nothing could be written");
            done += static_cast<size_t>(wrote);
        }
        if (got < buffer.size()) return;
    }
}

std::string StreamRelay::finish() {
    if (thread_.joinable()) thread_.join();
    return problem();
}

std::string StreamRelay::problem() {
    std::lock_guard<std::mutex> lock(mutex_);
    return problem_;
}

}  // namespace toolkit
