/*
 * Salvages a take whose writing stopped part way. wholeFragmentsLength walks QuickTime boxes, and
 * wholeClustersLength walks the EBML header and the segment's children with readVint; each returns
 * how long the leading whole part is. keepPlayablePart truncates the file to that length. For
 * Matroska it then overwrites the segment's size field with an unknown size, at the offset and
 * width the walk reported. Last, it has ffprobe count the video frames that decode, and it removes
 * the file when the walk, the truncate or the count leaves nothing.
 */
#include "tools/live/kept_take.h"

#include "toolkit/subprocess.h"

#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace live {

// Walks the top-level boxes from offset 0, each starting with a 4-byte big-endian size and a
// 4-byte type. For example, bytes 00 00 00 18 and a type make a 24-byte box, so the next header is
// read at 24. The walk stops at the first box that is under 8 bytes or runs past the file's end,
// so nothing after a cut box is counted.
uint64_t wholeFragmentsLength(const std::string& path) {
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file) return 0;
    const uint64_t fileSize = static_cast<uint64_t>(file.tellg());
    uint64_t offset = 0;
    uint64_t whole = 0;
    bool header = false;
    while (offset + 8 <= fileSize) {
        std::array<unsigned char, 16> head{};
        file.seekg(static_cast<std::streamoff>(offset));
        if (!file.read(reinterpret_cast<char*>(head.data()), 8)) break;
        uint64_t size = (uint64_t{head[0]} << 24) | (uint64_t{head[1]} << 16) | (uint64_t{head[2]} << 8) | head[3];
        const std::string type(reinterpret_cast<const char*>(head.data()) + 4, 4);
        // A size of 1 means the real size follows the type as 8 big-endian bytes, which is why
        // `head` holds 16 bytes.
        if (size == 1) {
            if (offset + 16 > fileSize || !file.read(reinterpret_cast<char*>(head.data()) + 8, 8)) break;
            size = 0;
            for (int i = 8; i < 16; ++i) size = (size << 8) | head[i];
        } else if (size == 0) {
            size = fileSize - offset;  // a box that runs to the end, as a writer cut off leaves it
        }
        if (size < 8 || offset + size > fileSize) break;
        offset += size;
        if (type == "moov") header = true;
        // A fragment header is only of use with the media after it.
        if (type != "moof") whole = offset;
    }
    // Whole boxes without a moov box are no use to a player, so the result is then 0.
    return header ? whole : 0;
}

namespace {

// An EBML variable-length number at `offset`: its width in bytes, and its value with the width marker kept
// (an element ID) or taken off (a size). Width 0 when it cannot be read.
struct Vint {
    int width = 0;
    uint64_t value = 0;
    bool unknown = false;  // a size with every bit set: "until the parent ends"
};

// The width comes from the first byte's leading zero bits. For a first byte of 0x42, the first set
// bit is 0x40, so the width is 2, and read as a size its value is (0x42 & 0x3F) << 8 plus the
// second byte. A first byte of 0 has no marker and is refused. clear() lets the seek work after an
// earlier read failed.
Vint readVint(std::ifstream& file, uint64_t offset, uint64_t fileSize, bool keepMarker) {
    Vint vint;
    unsigned char bytes[8];
    if (offset >= fileSize) return vint;
    file.clear();
    file.seekg(static_cast<std::streamoff>(offset));
    if (!file.read(reinterpret_cast<char*>(bytes), 1) || bytes[0] == 0) return vint;
    int width = 1;
    while (!(bytes[0] & (0x80 >> (width - 1)))) ++width;
    if (offset + static_cast<uint64_t>(width) > fileSize ||
        (width > 1 && !file.read(reinterpret_cast<char*>(bytes) + 1, width - 1)))
        return vint;
    uint64_t value = keepMarker ? bytes[0] : (bytes[0] & (0xFFu >> width));
    // A one-byte size of 0xFF masks to 0x7F, which equals the mask, so it is unknown. An ID keeps
    // its marker and is never marked unknown.
    bool allOnes = (bytes[0] & (0xFFu >> width)) == (0xFFu >> width);
    for (int i = 1; i < width; ++i) {
        value = (value << 8) | bytes[i];
        allOnes = allOnes && bytes[i] == 0xFF;
    }
    vint.width = width;
    vint.value = value;
    vint.unknown = !keepMarker && allOnes;
    return vint;
}

constexpr uint64_t kSegmentId = 0x18538067;

}  // namespace

// Skips the EBML header by its declared size, then requires the next ID to be kSegmentId, and
// reports where that segment's size field is and how wide it is. It then steps over the segment's
// children while each has a known size and ends inside the file. The length returned is the end of
// the last whole child.
uint64_t wholeClustersLength(const std::string& path, uint64_t& segmentSizeAt, int& segmentSizeWidth) {
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file) return 0;
    const uint64_t fileSize = static_cast<uint64_t>(file.tellg());
    // The EBML header, then the segment, whose children are read one by one.
    uint64_t offset = 0;
    const Vint headerId = readVint(file, offset, fileSize, true);
    const Vint headerSize = readVint(file, offset + static_cast<uint64_t>(headerId.width), fileSize, false);
    if (headerId.width == 0 || headerSize.width == 0 || headerSize.unknown) return 0;
    offset += static_cast<uint64_t>(headerId.width + headerSize.width) + headerSize.value;
    const Vint segmentId = readVint(file, offset, fileSize, true);
    if (segmentId.width == 0 || segmentId.value != kSegmentId) return 0;
    segmentSizeAt = offset + static_cast<uint64_t>(segmentId.width);
    const Vint segmentSize = readVint(file, segmentSizeAt, fileSize, false);
    if (segmentSize.width == 0) return 0;
    segmentSizeWidth = segmentSize.width;
    offset = segmentSizeAt + static_cast<uint64_t>(segmentSize.width);
    uint64_t whole = 0;
    bool tracks = false;
    while (true) {
        const Vint id = readVint(file, offset, fileSize, true);
        const Vint size = readVint(file, offset + static_cast<uint64_t>(id.width), fileSize, false);
        // A child of unknown size cannot be stepped over, so the walk ends before it.
        if (id.width == 0 || size.width == 0 || size.unknown) break;
        const uint64_t end = offset + static_cast<uint64_t>(id.width + size.width) + size.value;
        if (end > fileSize) break;
        // The length counts only if an element with this ID was among the whole children;
        // otherwise the result is 0.
        if (id.value == 0x1654AE6B) tracks = true;
        offset = end;
        whole = end;
    }
    return tracks ? whole : 0;
}

// The QuickTime walk leaves segmentSizeAt and segmentSizeWidth at 0; only the Matroska branch
// below uses them.
KeptTake keepPlayablePart(const std::string& path, TakeContainer container, double frameRate) {
    uint64_t length = 0;
    uint64_t segmentSizeAt = 0;
    int segmentSizeWidth = 0;
    if (container == TakeContainer::QuickTime)
        length = wholeFragmentsLength(path);
    else
        length = wholeClustersLength(path, segmentSizeAt, segmentSizeWidth);
    // A length of 0 or a failed truncate both remove the file and return zero frames and zero
    // seconds.
    if (length == 0 || truncate(path.c_str(), static_cast<off_t>(length)) != 0) {
        std::remove(path.c_str());
        return {};
    }
    if (container == TakeContainer::Matroska) {
        // An unknown size of the same width: the segment runs to the end of what is kept.
        std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
        unsigned char unknown[8];
        // Keeps the width's marker bit and sets every value bit: width 1 gives 0xFF, and width 8
        // gives 0x01 and then seven 0xFF bytes. The field keeps its length, so nothing after it
        // moves.
        unknown[0] = static_cast<unsigned char>(0xFFu >> (segmentSizeWidth - 1));
        for (int i = 1; i < segmentSizeWidth; ++i) unknown[i] = 0xFF;
        file.seekp(static_cast<std::streamoff>(segmentSizeAt));
        file.write(reinterpret_cast<const char*>(unknown), segmentSizeWidth);
    }
    int status = 0;
    std::string problems;
    // ffprobe decodes every frame of the first video stream and prints only the count.
    const std::string count = toolkit::runAndCapture(
        {"ffprobe", "-v", "error", "-select_streams", "v:0", "-count_frames", "-show_entries",
         "stream=nb_read_frames", "-of", "csv=p=0", "file:" + path},
        status, &problems);
    KeptTake kept;
    // A failed run, or output that atoll cannot parse, gives 0, and the file is then removed
    // below.
    kept.frames = status == 0 ? std::atoll(count.c_str()) : 0;
    if (kept.frames <= 0) {
        std::remove(path.c_str());
        return {};
    }
    // For example, 90 frames at 30.0 fps keep 3 seconds. A rate of 0 or less leaves seconds at 0
    // while frames stay counted.
    kept.seconds = frameRate > 0.0 ? static_cast<double>(kept.frames) / frameRate : 0.0;
    return kept;
}

}  // namespace live
