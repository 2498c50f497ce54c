// The video formats the tools write: which codec, with which ffmpeg encoder and pixel format, in which
// containers, whether it keeps the effect's alpha, and what the sound becomes beside it.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace toolkit {

enum class Codec { H264, ProRes422HQ, ProRes4444, Hap, HapAlpha, HapQ, Vp9 };

struct CodecInfo {
    Codec codec;
    const char* name;         // as --codec takes it: "h264", "prores-4444", ...
    const char* description;  // for --help and the README
    bool keepsAlpha;
    std::vector<const char*> containers;  // file extensions, lower case
};

const std::vector<CodecInfo>& codecTable();
const CodecInfo& codecInfo(Codec codec);
std::optional<Codec> codecByName(const std::string& name);

// The file's extension in lower case, without the dot; empty when the last path component has none.
std::string lowerExtension(const std::string& path);

// The codec a file name asks for when --codec does not say: .mp4/.mkv H.264, .mov ProRes 4444, .webm VP9.
std::optional<Codec> defaultCodecFor(const std::string& extension);
bool containerTakes(Codec codec, const std::string& extension);
// "mp4", "mov", "matroska", "webm": ffmpeg's muxer for the extension; empty for none.
std::string muxerFor(const std::string& extension);
// The containers a pipe takes (-o - --format NAME): "mkv", "webm", "mov", "mp4", "nut"; ffmpeg's muxer or
// empty.
std::string pipeMuxerFor(const std::string& format);

// The extensions of the video containers, for messages.
std::string videoExtensionsText();

struct CodecSettings {
    std::optional<int> quality;  // --crf (H.264, VP9); the codec's own default when unset
    std::string preset = "medium";
};

// The ffmpeg output options for the picture: filters (the frames come bottom row first; some codecs need
// even or multiple-of-4 sizes, padded with the last row and column), encoder, pixel format.
std::vector<std::string> videoArguments(Codec codec, const CodecSettings& settings);
// The ffmpeg output options for the sound taken from a file whose codec is `soundCodec`: copied when the
// container carries it, encoded otherwise.
std::vector<std::string> soundArguments(const std::string& muxer, const std::string& soundCodec);

}  // namespace toolkit
