// The running part of a render: three stages on their own threads joined by bounded queues — decoding (with
// the sound's spectrum), painting on the calling thread (where the GL context is current), and writing — so
// the whole runs at the speed of its slowest stage with a fixed number of frames in memory. The first
// failure of any stage abandons the queues, so every other stage stops, and is rethrown by run().
#pragma once

#include "toolkit/analysed_source.h"
#include "toolkit/bounded_queue.h"
#include "toolkit/frame_host.h"
#include "toolkit/frame_sink.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace render {

struct PipelineStages {
    // Opens the input on the decoding thread, so that ffmpeg's start overlaps the rest.
    std::function<std::unique_ptr<toolkit::AnalysedSource>()> openSource;
    // Frames to decode; none: until the input ends.
    std::optional<int64_t> frames;
    toolkit::FrameHost* host = nullptr;
    std::vector<std::unique_ptr<toolkit::FrameSink>>* sinks = nullptr;
    // Called by every stage between frames; throws to stop the render.
    std::function<void()> checkStop;
    // Called on the writing thread after each frame is in every sink.
    std::function<void()> frameWritten;
};

class RenderPipeline {
public:
    explicit RenderPipeline(PipelineStages stages);
    RenderPipeline(const RenderPipeline&) = delete;
    RenderPipeline& operator=(const RenderPipeline&) = delete;

    // Runs every frame through; rethrows the first failure of any stage.
    void run();

    int64_t decodedFrames() const { return decodedFrames_; }
    int64_t writtenFrames() const { return writtenFrames_; }
    // What the picture decoder complained of at the input's end; empty for a plain end.
    const std::string& endProblem() const { return endProblem_; }
    // What the sound decoder complained of while the frames were decoded; empty when nothing.
    const std::string& soundProblem() const { return soundProblem_; }

private:
    struct SourceFrame {
        int64_t index = 0;
        std::vector<uint8_t> rgba;
        std::vector<float> spectrum;  // empty without sound
    };
    struct FinishedFrame {
        int64_t index = 0;
        std::vector<uint8_t> rgba;
    };

    void decode();
    void paint();
    void write();
    // Keeps the first failure and abandons both queues, which ends every stage.
    void abandon(std::exception_ptr failure);
    // Buffers go round the pipeline instead of being allocated per frame: a frame is megabytes, and fresh
    // allocations of that size are fresh pages for the kernel to fault in every time.
    std::vector<uint8_t> takeBuffer();
    void giveBuffer(std::vector<uint8_t> buffer);

    PipelineStages stages_;
    toolkit::BoundedQueue<SourceFrame> decoded_;
    toolkit::BoundedQueue<FinishedFrame> rendered_;
    std::mutex mutex_;  // guards the pool and the first failure
    std::vector<std::vector<uint8_t>> pool_;
    std::exception_ptr firstFailure_;
    int64_t decodedFrames_ = 0;
    int64_t writtenFrames_ = 0;
    std::string endProblem_;
    std::string soundProblem_;
};

}  // namespace render
