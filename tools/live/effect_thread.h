// The plug-in on a thread of its own, so that the window and its panel answer at the display's rate however long
// the plug-in takes over a frame. The thread has a GL context of its own, apart from the window's: a software GL
// draws one context's work at a time across all the contexts that share objects, which would hold the window up
// behind every plug-in frame. Each frame, the thread takes the source's newest picture, applies the parameter
// writes queued since its last frame, runs the plug-in and hands the window the picture to show as pixels.
#pragma once

#include "toolkit/loaded_plugin.h"
#include "tools/live/frame_feeder.h"
#include "tools/live/gl_objects.h"
#include "tools/live/parameter_mirror.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace live {

class AudioInput;
class LivePluginHost;

// What the window asks of the effect thread for its next frame.
struct EffectControls {
    double bpm = 120.0;
    double downbeat = 0.0;
    bool showSource = false;  // the input instead of the plug-in's picture
    bool countObjects = false;
};

// One finished effect frame, as the window takes it.
struct EffectFrame {
    std::vector<uint8_t> pixels;  // the picture to show, width × height × 4, rows in GL order
    bool ok = true;               // the plug-in answered FF_SUCCESS
    std::string stateChanges;     // GL state the plug-in did not hand back
    double seconds = 0.0;         // the session time it was made for
    uint64_t number = 0;          // frames the thread has made, this one included (the window skips some)
    double pluginSeconds = 0.0;   // FF_PROCESS_OPENGL, finished
    double glCalls = -1.0;        // the effect thread's GL calls that frame; negative when not counted
    ParameterReadback parameters;
    std::vector<double> arrivalDelays;  // for each write applied before it: seconds from its queueing
    // Of those, the ones that waited more than one frame: queued before the previous frame started.
    uint64_t writesLate = 0;
    std::optional<std::string> sourceError;
    bool haveSourceFrame = false;
    int64_t sourceLoops = 0;
    std::optional<GLObjectCounts> objects;
};

class EffectThread {
public:
    // Starts the thread, which makes its context and the plug-in's instance; `now` gives session seconds and
    // must be callable from any thread. Throws toolkit::ToolError with the thread's reason when it cannot start.
    EffectThread(toolkit::LoadedPlugin& plugin, int width, int height, SourceRequest source,
                 std::function<double()> now, bool countCalls, bool paceToDisplay);
    // Stops the thread, which frees the instance and its GL objects in its own context.
    ~EffectThread();
    EffectThread(const EffectThread&) = delete;
    EffectThread& operator=(const EffectThread&) = delete;

    ParameterMirror& parameters() { return *mirror_; }
    void setAudioInput(AudioInput* input) { audioIn_.store(input); }
    void control(const EffectControls& controls);
    // The newest finished frame since the last call, if any.
    std::optional<EffectFrame> take();
    // Gives a frame's pixels back for a later frame to fill, so that frames cost no allocation.
    void recycle(std::vector<uint8_t>&& pixels);
    bool takesInput() const { return takesInput_; }
    int width() const { return width_; }
    int height() const { return height_; }
    // What ended the thread after it started, if anything did.
    std::optional<std::string> failure();

private:
    void run();
    void frame(LivePluginHost& host, FrameFeeder& feeder);
    ParameterReadback readback(const LivePluginHost& host);

    toolkit::LoadedPlugin& plugin_;
    int width_, height_;
    SourceRequest source_;
    std::function<double()> now_;
    bool countCalls_;
    bool paceToDisplay_;
    std::atomic<bool> takesInput_{true};
    std::atomic<AudioInput*> audioIn_{nullptr};
    std::unique_ptr<ParameterMirror> mirror_;

    std::mutex mutex_;
    std::condition_variable started_;
    bool ready_ = false;
    std::optional<std::string> failure_;
    EffectControls controls_;
    std::optional<EffectFrame> newest_;
    std::vector<std::vector<uint8_t>> spare_;
    std::atomic<bool> stop_{false};
    std::thread thread_;

    // The thread's own.
    LiveFrame live_;
    std::vector<float> spectrum_;
    uint64_t appliedThrough_ = 0;
    uint64_t publishedGeneration_ = 0;
    bool haveSourceFrame_ = false;
    double lastObjectCount_ = -1e9;
    double previousFrameStart_ = -1e9;
    uint64_t framesMade_ = 0;
};

}  // namespace live
