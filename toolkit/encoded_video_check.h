// ffmpeg's exit status does not say that a file is whole: a write that fails while the muxer writes its
// trailer (a disk that fills up at the end) is printed and the exit status is still 0. Before a staged video
// replaces anything, it is read back and must hold every frame that went into it.
#pragma once

#include <cstdint>
#include <string>

namespace toolkit {

// Throws ToolError naming `shownPath` when `stagedPath` cannot be read to its end or holds fewer than
// `framesSent` video frames.
void checkWholeVideo(const std::string& stagedPath, const std::string& shownPath, int64_t framesSent);

}  // namespace toolkit
