// Puts a finished take's sound under its pictures: the pictures are copied as they were encoded, and the sound,
// handed over as raw samples on ffmpeg's standard input, is encoded for the take's container.
#pragma once

#include "tools/live/take_sound.h"

#include <cstdint>
#include <string>
#include <vector>

namespace live {

// The ffmpeg arguments that write `videoPath`'s pictures with sound of `format` from standard input into
// `outputPath`, as a file of the container `extension` names.
std::vector<std::string> dubCommand(const std::string& videoPath, SoundFormat format, const std::string& extension,
                                    const std::string& outputPath);

// Writes `videoPath` (`frames` pictures, `seconds` long) with `sound` into `outputPath`, and reads the result
// back whole; `shownPath` names the take in messages. Throws toolkit::ToolError.
void dubTake(const std::string& videoPath, int64_t frames, double seconds, TakeSound& sound,
             const std::string& outputPath, const std::string& shownPath);

}  // namespace live
