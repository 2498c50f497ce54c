/*
 * Writes rendered frames as PNG files through StagedOutputs: PngSequence writes each frame to a
 * numbered path, SingleFramePng keeps one chosen frame or the last, and ContactSheet shrinks
 * evenly spread frames into a grid on one image. Each takes write with a frame index and RGBA
 * pixels in GL row order; the last two also need finish once the input ends, which writes the file
 * or throws.
 */
#include "toolkit/png_outputs.h"

#include "toolkit/png_writer.h"
#include "toolkit/tool_error.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace toolkit {
namespace {

constexpr int kSequenceCompression = 3;  // PNG writing must keep up with the renderer
constexpr int kGap = 4;                  // pixels between and around contact-sheet tiles
constexpr uint8_t kSheetBackground = 24;

// The field's position and length in the pattern, or npos.
std::pair<size_t, size_t> sequenceField(const std::string& pattern) {
    size_t found = std::string::npos;
    size_t length = 0;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%') continue;
        // Only one field is allowed: a second '%', or a '%' not starting an accepted field, makes
        // the path no pattern at all.
        if (found != std::string::npos) return {std::string::npos, 0};
        size_t j = i + 1;
        if (j < pattern.size() && pattern[j] == '0') ++j;
        while (j < pattern.size() && j - i <= 3 && std::isdigit(static_cast<unsigned char>(pattern[j]))) ++j;
        if (j >= pattern.size() || pattern[j] != 'd') return {std::string::npos, 0};
        found = i;
        length = j + 1 - i;
        i = j;
    }
    return {found, length};
}

}  // namespace

bool isSequencePattern(const std::string& path) { return sequenceField(path).first != std::string::npos; }

std::string sequencePath(const std::string& pattern, int64_t index) {
    const auto [position, length] = sequenceField(pattern);
    // The field's flag and width are kept and "lld" replaces its 'd': "frame_%04d.png" with index
    // 7 gives "frame_0007.png".
    const std::string field = pattern.substr(position, length - 1) + "lld";
    char number[64];
    std::snprintf(number, sizeof number, field.c_str(), static_cast<long long>(index));
    return pattern.substr(0, position) + number + pattern.substr(position + length);
}

PngSequence::PngSequence(StagedOutputs& outputs, std::string pattern, int width, int height)
    : outputs_(outputs), pattern_(std::move(pattern)), width_(width), height_(height) {}

void PngSequence::write(int64_t index, const std::vector<uint8_t>& rgba) {
    const std::string path = sequencePath(pattern_, index);
    // On failure only this frame's path is dropped from the outputs, and the error is rethrown.
    try {
        writePng(outputs_.stage(path), rgba.data(), width_, height_, kSequenceCompression, path);
    } catch (...) {
        // The frames before this one are whole: a recording that stops here can still keep them.
        outputs_.drop(path);
        throw;
    }
}

SingleFramePng::SingleFramePng(StagedOutputs& outputs, std::string path, int width, int height, int64_t frame)
    : outputs_(outputs), path_(std::move(path)), width_(width), height_(height), frame_(frame) {}

void SingleFramePng::write(int64_t index, const std::vector<uint8_t>& rgba) {
    // A negative frame means the last one: every frame is copied so that the last survives until
    // finish.
    if (frame_ < 0) {
        last_ = rgba;
        return;
    }
    if (index != frame_) return;
    writePng(outputs_.stage(path_), rgba.data(), width_, height_, 6, path_);
    written_ = true;
}

void SingleFramePng::finish() {
    if (frame_ < 0 && !last_.empty()) {
        writePng(outputs_.stage(path_), last_.data(), width_, height_, 6, path_);
        written_ = true;
    }
    // Throws when the chosen frame never came, or when no frame came at all.
    if (!written_)
        throw ToolError("the input ended before frame " + std::to_string(frame_) + "; nothing written to '" +
                          path_ + "'");
}

std::vector<int64_t> contactSheetFrames(int64_t frames, int tiles) {
    std::vector<int64_t> chosen;
    // E.g. 100 frames and 4 tiles choose 0, 33, 66 and 99: first and last always, the rest rounded
    // evenly between; fewer frames than tiles give one tile per frame.
    if (frames <= 0 || tiles <= 0) return chosen;
    const int64_t count = std::min<int64_t>(frames, tiles);
    for (int64_t tile = 0; tile < count; ++tile)
        chosen.push_back(count == 1 ? 0 : static_cast<int64_t>(std::llround(static_cast<double>(tile) *
                                                                            (frames - 1) / (count - 1))));
    return chosen;
}

ContactSheet::ContactSheet(StagedOutputs& outputs, std::string path, int width, int height, int64_t frames,
                           int tiles)
    : outputs_(outputs), path_(std::move(path)), width_(width), height_(height),
      frames_(contactSheetFrames(frames, tiles)) {
    // An empty frame list still gets a one-cell sheet, so no size below is zero.
    const int count = std::max<int>(1, static_cast<int>(frames_.size()));
    // At most four columns: 9 tiles give 4 × 3, and 1920 × 1080 frames make 320 × 180 tiles on a
    // sheet 4·320 + 5·4 = 1300 pixels wide.
    columns_ = std::min(count, 4);
    rows_ = (count + columns_ - 1) / columns_;
    tileWidth_ = std::min(width_, 320);
    tileHeight_ = std::max(1, static_cast<int>(std::lround(static_cast<double>(height_) * tileWidth_ / width_)));
    const int sheetWidth = columns_ * tileWidth_ + (columns_ + 1) * kGap;
    const int sheetHeight = rows_ * tileHeight_ + (rows_ + 1) * kGap;
    sheet_.assign(static_cast<size_t>(sheetWidth) * sheetHeight * 4, kSheetBackground);
    for (size_t i = 3; i < sheet_.size(); i += 4) sheet_[i] = 255;
}

// Box-filtered downscale into the tile's cell; tiles read left to right, top to bottom.
void ContactSheet::place(size_t tile, const std::vector<uint8_t>& rgba) {
    const int sheetWidth = columns_ * tileWidth_ + (columns_ + 1) * kGap;
    const int sheetHeight = rows_ * tileHeight_ + (rows_ + 1) * kGap;
    const int column = static_cast<int>(tile) % columns_;
    const int rowFromTop = static_cast<int>(tile) / columns_;
    const int left = kGap + column * (tileWidth_ + kGap);
    const int top = kGap + rowFromTop * (tileHeight_ + kGap);
    const int bottom = sheetHeight - top - tileHeight_;  // GL order: row 0 is the bottom
    for (int y = 0; y < tileHeight_; ++y) {
        // Each tile pixel averages the source block it covers, at least one pixel each way; e.g.
        // 1080 rows into 180 gives 6 source rows per tile row.
        const int y0 = y * height_ / tileHeight_;
        const int y1 = std::max(y0 + 1, (y + 1) * height_ / tileHeight_);
        for (int x = 0; x < tileWidth_; ++x) {
            const int x0 = x * width_ / tileWidth_;
            const int x1 = std::max(x0 + 1, (x + 1) * width_ / tileWidth_);
            unsigned sum[4] = {0, 0, 0, 0};
            for (int sy = y0; sy < y1; ++sy)
                for (int sx = x0; sx < x1; ++sx)
                    for (int c = 0; c < 4; ++c) sum[c] += rgba[(static_cast<size_t>(sy) * width_ + sx) * 4 + c];
            const unsigned area = static_cast<unsigned>((y1 - y0) * (x1 - x0));
            uint8_t* out = &sheet_[(static_cast<size_t>(bottom + y) * sheetWidth + left + x) * 4];
            // Rounded to nearest; source alpha is not used, so every tile pixel is opaque.
            for (int c = 0; c < 3; ++c) out[c] = static_cast<uint8_t>((sum[c] + area / 2) / area);
            out[3] = 255;
        }
    }
}

void ContactSheet::write(int64_t index, const std::vector<uint8_t>& rgba) {
    while (placed_ < frames_.size() && frames_[placed_] == index) place(placed_++, rgba);
    last_ = rgba;
}

void ContactSheet::finish() {
    if (last_.empty()) throw ToolError("no frame was rendered for the contact sheet '" + path_ + "'");
    while (placed_ < frames_.size()) place(placed_++, last_);
    const int sheetWidth = columns_ * tileWidth_ + (columns_ + 1) * kGap;
    const int sheetHeight = rows_ * tileHeight_ + (rows_ + 1) * kGap;
    writePng(outputs_.stage(path_), sheet_.data(), sheetWidth, sheetHeight, 6, path_);
}

}  // namespace toolkit
