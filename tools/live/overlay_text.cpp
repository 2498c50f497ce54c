#include "tools/live/overlay_text.h"

#include <cmath>
#include <cstdio>

namespace live {

std::string recordingLine(double seconds, const std::string& path) {
    // Whole seconds passed, as a clock shows them; a clock a little behind (negative) shows 0:00.
    const long long whole = seconds > 0.0 ? static_cast<long long>(std::floor(seconds)) : 0;
    char clock[32];
    std::snprintf(clock, sizeof clock, "REC %lld:%02lld ", whole / 60, whole % 60);
    return clock + path;
}

std::string savingLine(size_t takes) {
    if (takes == 0) return {};
    return takes == 1 ? "SAVING the take" : "SAVING " + std::to_string(takes) + " takes";
}

}  // namespace live
