/*
 * Builds the text for --state-file, writes files whole, and reads the process's resident memory.
 * formatState gets each parameter's value, text and display through the caller's callbacks, so it
 * does not depend on where they are kept. It writes the session flags first, then the parameters,
 * then the widget places.
 */
#include "tools/live/live_state.h"

#include "toolkit/tool_error.h"
#include "toolkit/whole_file.h"

#include <cstdio>
#include <fstream>
#include <unistd.h>

namespace live {

std::string formatState(const std::vector<ffglhost::ParameterRecord>& parameters,
                        const std::function<float(FFUInt32)>& value,
                        const std::function<std::string(FFUInt32)>& text,
                        const std::function<std::string(FFUInt32)>& display, const SessionFlags& flags,
                        const std::vector<WidgetPlace>& places) {
    // snprintf cuts its output at 128 bytes rather than writing past the buffer.
    char line[128];
    std::string out;
    std::snprintf(line, sizeof line, "frames=%lld\npanel_frames=%lld\nbpm=%.3f\n", flags.frames, flags.panelFrames,
                  flags.bpm);
    out += line;
    out += std::string("panel=") + (flags.panelShown ? "shown" : "hidden") + "\n";
    out += std::string("overlay=") + (flags.overlayShown ? "shown" : "hidden") + "\n";
    out += std::string("recording=") + (flags.recording ? "1" : "0") + "\n";
    std::snprintf(line, sizeof line, "recording_seconds=%.1f\ntakes_finishing=%lld\n", flags.recordingSeconds,
                  flags.takesFinishing);
    out += line;
    out += std::string("bypass=") + (flags.bypass ? "1" : "0") + "\n";
    out += std::string("failed=") + (flags.frameFailed ? "1" : "0") + "\n";
    std::snprintf(line, sizeof line, "loops=%lld\nspectrum_peak=%.4f\n", flags.sourceLoops,
                  static_cast<double>(flags.spectrumPeak));
    out += line;
    for (const ffglhost::ParameterRecord& record : parameters) {
        if (record.type == ffgl::kTypeBuffer) continue;
        std::string shown;
        // A record with no type is printed as a number.
        if (record.type && ffglhost::isTextType(*record.type)) {
            shown = text(record.index);
        } else {
            // %.6g keeps six significant digits: 0.1234567 prints as 0.123457.
            std::snprintf(line, sizeof line, "%.6g", static_cast<double>(value(record.index)));
            shown = line;
        }
        out += "param " + record.name + "=" + shown + " | " + display(record.index) + "\n";
    }
    for (const WidgetPlace& place : places) {
        std::snprintf(line, sizeof line, "=%d %d %d %d\n", place.x, place.y, place.width, place.height);
        // The formatted part starts with "=", so the name and place join as "widget NAME=X Y WIDTH
        // HEIGHT".
        out += "widget " + place.name + line;
    }
    return out;
}

bool replaceFile(const std::string& path, const std::string& contents) {
    try {
        toolkit::replaceFileWhole(path, contents);
        return true;
    } catch (const toolkit::ToolError&) {
        // A failed write becomes false, so a session carries on when the state file cannot be
        // written.
        return false;
    }
}

long residentKilobytes() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    // The second field of statm is resident pages; if the read fails, the result is 0.
    if (!(statm >> size >> resident)) return 0;
    // Converts pages to kilobytes: with 4096-byte pages, 1000 resident pages give 4000.
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

}  // namespace live
