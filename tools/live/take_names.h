// Names for what the live tool writes: snapshots and recordings. A take never replaces a file, not even
// another take of the same second; a name the user gave follows the render tool's -y/-n rules.
#pragma once

#include <string>

namespace live {

enum class Overwrite { Ask, Always, Never };

// "FOLDER/STEM.EXTENSION", or the first of "FOLDER/STEM-1.EXTENSION", "-2" ... that names no file yet.
std::string freeTakeName(const std::string& folder, const std::string& stem, const std::string& extension);

// Whether a recording into `path` (a file, or a numbered PNG pattern) may replace what is there: nothing
// there, -y, or yes from the user at a terminal. Throws toolkit::ToolError otherwise, saying why.
void confirmRecordingOverwrite(const std::string& path, Overwrite overwrite);

}  // namespace live
