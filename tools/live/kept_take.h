// What is left of a video take whose writing failed part way (a full disk): the part that plays is kept, since
// a live take cannot be played again.
#pragma once

#include <cstdint>
#include <string>

namespace live {

// The length of the leading part of the fragmented QuickTime file at `path` that holds only whole boxes and no
// fragment header without its media: the part a player reads to its end. 0 when even the header is not whole.
uint64_t wholeFragmentsLength(const std::string& path);

// The length of the leading part of the Matroska file at `path` that holds only whole elements (clusters of
// frames, not a cluster cut off). 0 when even its header is not whole. `segmentSizeAt` is where the segment's
// size field is, for marking it unknown: the size a cut file's segment was written with is not its own.
uint64_t wholeClustersLength(const std::string& path, uint64_t& segmentSizeAt, int& segmentSizeWidth);

struct KeptTake {
    int64_t frames = 0;  // decoded from what is kept; 0: nothing played, and the file is gone
    double seconds = 0.0;
};

enum class TakeContainer { QuickTime, Matroska };

// Cuts a take back to its whole fragments or clusters and counts the frames ffprobe decodes from it. Removes
// the file when none decode.
KeptTake keepPlayablePart(const std::string& path, TakeContainer container, double frameRate);

}  // namespace live
