/*
 * Finishes each stopped take on a thread of its own and turns finish()'s result or exception into
 * a TakeOutcome. collect() joins the threads whose done flag is set, or all of them when waiting,
 * and removes those takes under mutex_.
 */
#include "tools/live/take_finisher.h"

namespace live {
namespace {

TakeOutcome finishTake(Recorder& take) {
    try {
        take.finish();
        // The message is built only after finish() returned.
        std::string message = "recorded " + take.path() + " (" + std::to_string(take.framesWritten()) + " frames";
        if (!take.soundNote().empty()) message += ", " + take.soundNote();
        return {message + ")", take.soundLost()};
    } catch (const std::exception& failure) {
        // Any failure becomes an error outcome carrying its text.
        return {failure.what(), true};
    }
}

}  // namespace

TakeFinisher::~TakeFinisher() { collect(true); }

void TakeFinisher::finish(std::unique_ptr<Recorder> take) {
    auto finishing = std::make_unique<Finishing>();
    finishing->take = std::move(take);
    // The Finishing lives on the heap, so the pointer stays valid after the unique_ptr moves into
    // takes_.
    Finishing* raw = finishing.get();
    finishing->thread = std::thread([raw] {
        raw->outcome = finishTake(*raw->take);
        // done is set after outcome, so collect(false) reads only a written outcome.
        raw->done = true;
    });
    std::lock_guard<std::mutex> lock(mutex_);
    takes_.push_back(std::move(finishing));
}

std::vector<TakeOutcome> TakeFinisher::finished() { return collect(false); }

std::vector<TakeOutcome> TakeFinisher::waitForAll() { return collect(true); }

size_t TakeFinisher::pending() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return takes_.size();
}

std::vector<TakeOutcome> TakeFinisher::collect(bool wait) {
    std::vector<TakeOutcome> outcomes;
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = takes_.begin(); it != takes_.end();) {
        Finishing& finishing = **it;
        if (!wait && !finishing.done) {
            ++it;
            continue;
        }
        // The thread is joined while mutex_ is held, so pending() and finish() wait on another
        // thread meanwhile.
        finishing.thread.join();
        outcomes.push_back(std::move(finishing.outcome));
        it = takes_.erase(it);
    }
    return outcomes;
}

}  // namespace live
