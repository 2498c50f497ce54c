// The overlay's lines that speak for the session's state, where a person glances at them while playing.
#pragma once

#include <cstddef>
#include <string>

namespace live {

// "REC m:ss PATH": minutes keep counting past an hour, since a take is rarely that long and "75:03" reads at once.
std::string recordingLine(double seconds, const std::string& path);

// While stopped takes are still being written: a take's file appears only when this goes, so the performer knows
// not to pull the disk. Empty when none are.
std::string savingLine(size_t takes);

// Shown whenever the source is shown in place of the effect: without it a bypassed plug-in looks like a broken one.
inline constexpr const char* kSourceShownLine = "SOURCE - the plug-in is bypassed (B)";

}  // namespace live
