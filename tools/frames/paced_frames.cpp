/*
 * Sleeps until each frame's scheduled start, first + index * interval, so one late frame does not
 * shift the later ones; it then measures the gap from the previous actual start, renders with
 * processFrame and reports the frame before its gap is checked.
 */
#include "paced_frames.h"

#include "ffglhost/host_frame.h"

#include <chrono>
#include <thread>

namespace frames {

bool sendPacedFrames(const ffglhost::PluginLibrary& plugin, FFInstanceID instance,
                     const ffglhost::InputTexture& input, const ffglhost::HostFramebuffer& output, int count,
                     const Pacing& pacing, const std::function<void(const PacedFrame&)>& onFrame)
{
    using Clock = std::chrono::steady_clock;
    const auto interval = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(pacing.interval));
    const Clock::time_point first = Clock::now();
    Clock::time_point previous = first;
    for (int index = 0; index < count; ++index) {
        std::this_thread::sleep_until(first + interval * index);
        const Clock::time_point start = Clock::now();
        PacedFrame frame;
        frame.index = index;
        frame.gap = index == 0 ? 0.0 : std::chrono::duration<double>(start - previous).count();
        previous = start;
        frame.result = ffglhost::processFrame(plugin, instance, &input, output);
        onFrame(frame);
        // The first frame's gap is 0 and is exempt; with the defaults, a stall that leaves a 0.6 s
        // gap ends the run.
        if (index > 0 && (frame.gap < pacing.earliest || frame.gap > pacing.latest))
            return false;
    }
    return true;
}

} // namespace frames
