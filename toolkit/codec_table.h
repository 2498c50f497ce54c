// The one table of the video codecs and containers the tools write. The option parsing, --help, the errors,
// the encoder's ffmpeg arguments, live's recorder and the codec table in the documentation all read it, so a
// codec or container is added or changed here and nowhere else.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace toolkit {

enum class Codec { H264, ProRes422HQ, ProRes4444, Hap, HapAlpha, HapQ, Vp9 };

// --crf for the codecs that take it: lower is better.
struct QualityScale {
    int lowest;
    int highest;
    int standard;  // the codec's default when --crf is not given
};

struct CodecInfo {
    Codec codec;
    const char* name;         // as --codec takes it: "h264", "prores-4444", ...
    const char* description;  // for --help and the documentation
    bool keepsAlpha;
    std::vector<const char*> containers;  // file extensions, lower case
    std::optional<QualityScale> crf;
};

// How a container is laid out, which decides how it is written when it must stay playable part way.
enum class ContainerLayout { QuickTime, Matroska, Nut };

struct ContainerInfo {
    const char* name;  // the file extension, or for a pipe-only container the --format name
    const char* muxer;  // ffmpeg's
    ContainerLayout layout;
    std::optional<Codec> defaultCodec;  // what the name asks for when --codec does not say
    // A container only written to standard output has no codec list of its own: it takes that of this one.
    const char* codecsOf = nullptr;
    bool pipeOnly() const { return codecsOf != nullptr; }
};

const std::vector<CodecInfo>& codecTable();
const CodecInfo& codecInfo(Codec codec);
std::optional<Codec> codecByName(const std::string& name);

// The video containers: files first, in the order messages list them, then those only for a pipe.
const std::vector<ContainerInfo>& containerTable();
// The container of a file extension or a pipe's --format name; null for none.
const ContainerInfo* containerNamed(const std::string& name);

// The file's extension in lower case, without the dot; empty when the last path component has none.
std::string lowerExtension(const std::string& path);

// The codec a video file's extension asks for when --codec does not say; none for a name that is no video
// file (a pipe-only container's included).
std::optional<Codec> defaultCodecFor(const std::string& extension);
// The codec a pipe's --format asks for when --codec does not say; none for no container.
std::optional<Codec> defaultPipeCodecFor(const std::string& format);
// The container whose codec list applies to `name`: itself, or for a pipe-only one the file container it
// borrows the list from.
std::string codecListContainer(const std::string& name);
bool containerTakes(Codec codec, const std::string& name);
// ffmpeg's muxer for a file extension; empty for none.
std::string muxerFor(const std::string& extension);
// ffmpeg's muxer for a pipe's --format; empty for none.
std::string pipeMuxerFor(const std::string& format);

}  // namespace toolkit
