#include "toolkit/stream_relay.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace render {

StreamRelay::StreamRelay(Subprocess& child, int fd) : child_(child), fd_(fd), thread_([this] { copy(); }) {}

StreamRelay::~StreamRelay() {
    if (thread_.joinable()) {
        child_.kill();
        thread_.join();
    }
}

void StreamRelay::copy() {
    std::vector<char> buffer(1 << 16);
    for (;;) {
        const size_t got = child_.readFully(buffer.data(), buffer.size());
        for (size_t done = 0; done < got && problem_.empty();) {
            const ssize_t wrote = ::write(fd_, buffer.data() + done, got - done);
            if (wrote < 0 && errno == EINTR) continue;
            if (wrote <= 0) {
                problem_ = wrote < 0 ? std::strerror(errno) : "nothing could be written";
                // The encoder has nowhere to put the rest: ending its output ends it.
                child_.closeOutput();
                return;
            }
            done += static_cast<size_t>(wrote);
        }
        if (got < buffer.size()) return;
    }
}

std::string StreamRelay::finish() {
    if (thread_.joinable()) thread_.join();
    return problem_;
}

}  // namespace render
