// morvanith-live's command line.
#pragma once

#include "tools/live/take_names.h"

#include <optional>
#include <string>
#include <vector>

namespace live {

struct LiveOptions {
    std::string input;   // video or still; empty: the test scene
    std::string camera;  // V4L2 device
    std::string plugin;  // FFGL file; empty: the built-in Morvanith
    std::optional<int> fullscreen;  // monitor index (0 is the primary)
    bool outputWindow = false;             // a second window with the picture alone
    std::optional<int> outputMonitor;      // full screen on this monitor; none: a window the picture's size
    std::optional<std::pair<int, int>> size;  // processing size
    std::optional<std::pair<int, int>> windowSize;
    double bpm = 120.0;
    std::string audioIn;
    float audioGain = 1.0f;
    bool playSound = false;
    std::string record;
    Overwrite overwrite = Overwrite::Ask;  // of an existing --record file
    std::string look;
    std::string looks;  // the looks folder; empty: --look's folder, else the current one
    std::string snapshotFolder = ".";
    std::string style;
    std::vector<std::string> parameters;
    bool noVsync = false;
    bool hidePanel = false;
    bool hideOverlay = false;
    double quitAfter = 0.0;   // seconds; 0 runs until the window closes
    bool timing = false;      // print the per-frame cost split at exit
    std::string stateFile;    // the values read back from the plug-in, kept up to date, for scripts
    double soakSeconds = 0.0; // drive parameters and styles by itself and sample memory and GL objects
    std::string soakLog;
    bool listParameters = false;  // print the plug-in's parameters and exit, with no window
    bool json = false;            // ... as JSON
    std::string osc;          // PORT or ADDRESS:PORT to take OSC messages on; empty: no remote control
    std::optional<std::string> midiIn;  // a MIDI source's name (a part of it); empty: a port of our own
};

// "WIDTHxHEIGHT" with both from 16 to 8192 and even (video encoders want even sizes).
std::optional<std::pair<int, int>> parseSize(const std::string& text);

// What is wrong with a size parseSize refuses, said so that it can be put right ("641 is odd"); nullopt when
// it is a good one.
std::optional<std::string> sizeProblem(const std::string& text);

// nullopt to go on; otherwise the exit code (0 after --help or --version, 2 for a bad command line).
std::optional<int> parseOptions(int argc, char** argv, LiveOptions& options);

}  // namespace live
