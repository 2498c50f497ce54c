/*
 * Runs a render as three stages joined by two bounded queues: a decoder thread fills decoded_, the
 * calling thread paints from it into rendered_, and a writer thread empties rendered_ into every
 * sink. Pixel buffers go round a pool shared by all three stages under mutex_, so each buffer one
 * stage takes is given back by a later stage once it is done with it. A stage that ends normally
 * closes its outgoing queue. A stage that throws goes to abandon, and run() rethrows that failure
 * only after both helper threads have been joined.
 */
#include "render_pipeline.h"

#include <thread>

namespace render {
namespace {

// Each queue holds at most three frames waiting between two stages, besides the frames the stages
// are working on.
constexpr size_t kQueueDepth = 3;

}  // namespace

RenderPipeline::RenderPipeline(PipelineStages stages)
    : stages_(std::move(stages)), decoded_(kQueueDepth), rendered_(kQueueDepth) {}

void RenderPipeline::run() {
    std::thread decoder([this] { decode(); });
    std::thread writer([this] { write(); });
    // Both helper threads are started first, so that decoding and writing overlap the painting
    // done here.
    paint();
    decoder.join();
    writer.join();
    // Both helper threads are joined before this, so neither can still be running when the failure
    // leaves run(), and firstFailure_ is no longer written by another thread.
    if (firstFailure_) std::rethrow_exception(firstFailure_);
}

void RenderPipeline::abandon(std::exception_ptr failure) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // A later failure, from any stage, is dropped and only the first is rethrown.
        if (!firstFailure_) firstFailure_ = failure;
    }
    // Both queues are abandoned, not only those next to the failing stage, so stages on either
    // side of it stop as well.
    decoded_.abandon();
    rendered_.abandon();
}

std::vector<uint8_t> RenderPipeline::takeBuffer() {
    std::lock_guard<std::mutex> lock(mutex_);
    // An empty pool gives an empty vector, so the first frames allocate their buffers and later
    // frames reuse returned ones.
    if (pool_.empty()) return {};
    std::vector<uint8_t> buffer = std::move(pool_.back());
    pool_.pop_back();
    return buffer;
}

void RenderPipeline::giveBuffer(std::vector<uint8_t> buffer) {
    std::lock_guard<std::mutex> lock(mutex_);
    pool_.push_back(std::move(buffer));
}

void RenderPipeline::decode() {
    try {
        const std::unique_ptr<toolkit::AnalysedSource> source = stages_.openSource();
        // Without a frame count, only a failed read ends the loop; with frames = 100 it decodes
        // indices 0 to 99.
        for (int64_t index = 0; !stages_.frames || index < *stages_.frames; ++index) {
            stages_.checkStop();
            SourceFrame frame;
            frame.index = index;
            frame.rgba = takeBuffer();
            // A failed read ends decoding normally: the break still reaches close, so the frames
            // already queued are painted and written.
            if (!source->read(index, frame.rgba, frame.spectrum)) {
                endProblem_ = source->endProblem();
                break;
            }
            ++decodedFrames_;
            // A refused push returns without closing decoded_, and drops this frame together with
            // its buffer.
            if (!decoded_.push(std::move(frame))) return;
            // The decoder's complaints so far, kept as they come: the render may end before the sound.
            if (soundProblem_.empty()) soundProblem_ = source->soundProblem();
        }
        decoded_.close();
    } catch (...) {
        abandon(std::current_exception());
    }
}

void RenderPipeline::paint() {
    try {
        toolkit::FrameHost& host = *stages_.host;
        // pass returns false once rendered_ no longer takes frames, and that ends both painting
        // loops.
        const auto pass = [&](int64_t index, std::vector<uint8_t>& pixels) {
            return rendered_.push(FinishedFrame{index, std::move(pixels)});
        };
        bool open = true;
        while (open) {
            std::optional<SourceFrame> frame = decoded_.pop();
            if (!frame) break;
            std::vector<uint8_t> finished = takeBuffer();
            // The host may finish no frame on a call; the index handed on comes from done, not
            // from the input frame.
            const std::optional<int64_t> done = host.render(
                frame->index, frame->rgba, frame->spectrum.empty() ? nullptr : frame->spectrum.data(), finished);
            // The input pixels go back to the pool as soon as render returns, whether or not a
            // frame came out.
            giveBuffer(std::move(frame->rgba));
            if (done)
                open = pass(*done, finished);
            else
                giveBuffer(std::move(finished));
        }
        // After the input ends, drain is called until it returns no frame. It also stops after one
        // call when a push has already been refused.
        for (;;) {
            std::vector<uint8_t> finished = takeBuffer();
            const std::optional<int64_t> done = host.drain(finished);
            if (!done || !open) break;
            open = pass(*done, finished);
        }
        // Closing rendered_ lets the writer stop after the last finished frame.
        rendered_.close();
    } catch (...) {
        abandon(std::current_exception());
    }
}

void RenderPipeline::write() {
    try {
        while (std::optional<FinishedFrame> frame = rendered_.pop()) {
            // Sinks get each frame in their order, and the buffer returns to the pool only after
            // the last sink has written it.
            for (auto& sink : *stages_.sinks) sink->write(frame->index, frame->rgba);
            giveBuffer(std::move(frame->rgba));
            ++writtenFrames_;
            stages_.frameWritten();
        }
    } catch (...) {
        abandon(std::current_exception());
    }
}

}  // namespace render
