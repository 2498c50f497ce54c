// What a session shows about itself in text: the parameter values read back from the plug-in with its own
// display texts, the tempo and the session's switches. Written to --state-file for scripts, in the order and
// with the names the plug-in declares.
#pragma once

#include "ffglhost/parameter_records.h"

#include <functional>
#include <string>
#include <vector>

namespace live {

// Where a control is in the window (pixels from the top left), so that a script can point at it.
struct WidgetPlace {
    std::string name;
    int x = 0, y = 0, width = 0, height = 0;
};

struct SessionFlags {
    double bpm = 0.0;
    bool panelShown = true;
    bool overlayShown = true;
    bool recording = false;
    double recordingSeconds = 0.0;  // how long the take in progress has run
    long long takesFinishing = 0;   // takes stopped and still being written
    bool bypass = false;
    bool frameFailed = false;
    long long frames = 0;        // the plug-in's frames shown
    long long panelFrames = 0;   // the window's own frames (the panel redraws)
    long long sourceLoops = 0;   // times a video went back to its start
    float spectrumPeak = 0.0f;   // the largest magnitude in the spectrum last sent to the plug-in
};

// One "key=value" line per item: first "frames", "panel_frames", "bpm", "panel", "overlay", "recording", "recording_seconds",
// "takes_finishing", "bypass", "failed",
// "loops", "spectrum_peak",
// then "param NAME=VALUE | DISPLAY" for every parameter but buffers (texts give their text as the value),
// then "widget NAME=X Y WIDTH HEIGHT" for each place.
std::string formatState(const std::vector<ffglhost::ParameterRecord>& parameters,
                        const std::function<float(FFUInt32)>& value,
                        const std::function<std::string(FFUInt32)>& text,
                        const std::function<std::string(FFUInt32)>& display, const SessionFlags& flags,
                        const std::vector<WidgetPlace>& places = {});

// Writes `contents` to `path` whole: a temporary file beside it, renamed over it. False when it cannot.
bool replaceFile(const std::string& path, const std::string& contents);

// The process's resident memory in kilobytes, from /proc; 0 when unknown.
long residentKilobytes();

}  // namespace live
