// Finishes stopped takes on threads of their own: flushing the encoder and putting the sound under a long take
// take seconds, which the window and its panel must not stand still for in the middle of a show.
#pragma once

#include "tools/live/recorder.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace live {

struct TakeOutcome {
    std::string message;  // "recorded PATH (N frames, with sound)", or what went wrong
    bool error = false;
};

class TakeFinisher {
public:
    TakeFinisher() = default;
    // Waits for the takes still being finished: a session that ends keeps every take it stopped.
    ~TakeFinisher();
    TakeFinisher(const TakeFinisher&) = delete;
    TakeFinisher& operator=(const TakeFinisher&) = delete;

    void finish(std::unique_ptr<Recorder> take);
    // The takes finished since the last call, without waiting.
    std::vector<TakeOutcome> finished();
    // Waits for every take and gives what became of those not yet given.
    std::vector<TakeOutcome> waitForAll();
    // Takes stopped and not yet finished.
    size_t pending() const;

private:
    struct Finishing {
        std::unique_ptr<Recorder> take;
        TakeOutcome outcome;
        std::atomic<bool> done{false};
        std::thread thread;
    };
    std::vector<TakeOutcome> collect(bool wait);

    mutable std::mutex mutex_;
    std::vector<std::unique_ptr<Finishing>> takes_;
};

}  // namespace live
