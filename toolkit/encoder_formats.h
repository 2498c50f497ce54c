// How the video formats of codec_table.h are written: the ffmpeg encoder and pixel format of each codec, and
// what the sound becomes beside it.
#pragma once

#include "toolkit/codec_table.h"

#include <optional>
#include <string>
#include <vector>

namespace toolkit {

struct CodecSettings {
    std::optional<int> quality;  // --crf; the codec's own default when unset
    std::string preset = "medium";
};

// The ffmpeg output options for the picture: filters (the frames come bottom row first; some codecs need
// even or multiple-of-4 sizes, padded with the last row and column), encoder, pixel format.
std::vector<std::string> videoArguments(Codec codec, const CodecSettings& settings);
// The ffmpeg output options for the sound taken from a file whose codec is `soundCodec`: copied when the
// container carries it, encoded otherwise.
std::vector<std::string> soundArguments(const std::string& muxer, const std::string& soundCodec);

}  // namespace toolkit
