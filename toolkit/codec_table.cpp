/*
 * Holds the codec and container tables as function-local statics, built once on first use, and
 * answers lookups over them by name and extension. A container with codecsOf set is pipe-only. It
 * is refused as a file extension but accepted as a --format name, and it borrows the codec list
 * and default of the file container it names.
 */
#include "toolkit/codec_table.h"

#include <algorithm>
#include <cctype>

namespace toolkit {

const std::vector<CodecInfo>& codecTable() {
    // The order of the entries sets the order of --help, the name list and the Markdown table.
    // H.264 takes --crf 0-51 with a default of 18; VP9 takes 0-63 with a default of 31.
    static const std::vector<CodecInfo> table = {
        {Codec::H264, "h264", "H.264 (x264, 4:2:0, --preset), no alpha: plays everywhere", false, {"mp4", "mov", "mkv"},
         QualityScale{0, 51, 18}},
        {Codec::ProRes422HQ, "prores", "ProRes 422 HQ (10-bit 4:2:2), no alpha: for editing", false, {"mov", "mkv"}, std::nullopt},
        {Codec::ProRes4444, "prores-4444", "ProRes 4444 with 16-bit alpha: for editing and compositing", true,
         {"mov", "mkv"}, std::nullopt},
        {Codec::Hap, "hap", "HAP, no alpha: decoded on the GPU by VJ hosts; padded to whole 4x4 blocks", false, {"mov"}, std::nullopt},
        {Codec::HapAlpha, "hap-alpha", "HAP Alpha: HAP with alpha", true, {"mov"}, std::nullopt},
        {Codec::HapQ, "hap-q", "HAP Q, no alpha: HAP at higher quality, twice the size", false, {"mov"},
         std::nullopt},
        {Codec::Vp9, "vp9", "VP9 with alpha: for browsers and small files; its sound as Opus", true, {"webm", "mkv"},
         QualityScale{0, 63, 31}},
    };
    return table;
}

const std::vector<ContainerInfo>& containerTable() {
    static const std::vector<ContainerInfo> table = {
        {"mp4", "mp4", ContainerLayout::QuickTime, Codec::H264},
        {"mov", "mov", ContainerLayout::QuickTime, Codec::ProRes4444},
        {"mkv", "matroska", ContainerLayout::Matroska, Codec::H264},
        {"webm", "webm", ContainerLayout::Matroska, Codec::Vp9},
        // NUT carries any codec; the Matroska list keeps the choice to what the other containers are tested with.
        {"nut", "nut", ContainerLayout::Nut, std::nullopt, "mkv"},
    };
    return table;
}

const CodecInfo& codecInfo(Codec codec) {
    for (const CodecInfo& info : codecTable())
        if (info.codec == codec) return info;
    // Every Codec value has an entry above, so this fallback to the first row is not reached with
    // the current table.
    return codecTable().front();
}

std::optional<Codec> codecByName(const std::string& name) {
    for (const CodecInfo& info : codecTable())
        if (name == info.name) return info.codec;
    return std::nullopt;
}

const ContainerInfo* containerNamed(const std::string& name) {
    for (const ContainerInfo& info : containerTable())
        if (name == info.name) return &info;
    return nullptr;
}

std::string lowerExtension(const std::string& path) {
    const size_t dot = path.find_last_of('.');
    const size_t slash = path.find_last_of('/');
    // "dir.v2/clip" returns empty because its dot lies before the last slash. Only '/' counts as a
    // separator. "a." gives an empty extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string extension = path.substr(dot + 1);
    // The unsigned char cast keeps std::tolower defined for bytes above 127. For example,
    // "clip.MOV" gives "mov".
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

std::optional<Codec> defaultCodecFor(const std::string& extension) {
    const ContainerInfo* container = containerNamed(extension);
    // "nut" and unknown names such as "avi" both give no codec.
    if (!container || container->pipeOnly()) return std::nullopt;
    return container->defaultCodec;
}

std::optional<Codec> defaultPipeCodecFor(const std::string& format) {
    if (!containerNamed(format)) return std::nullopt;
    // "nut" maps to "mkv" and so to H.264; "webm" gives VP9.
    return defaultCodecFor(codecListContainer(format));
}

std::string codecListContainer(const std::string& name) {
    const ContainerInfo* container = containerNamed(name);
    return container && container->pipeOnly() ? container->codecsOf : name;
}

bool containerTakes(Codec codec, const std::string& name) {
    const std::string listed = codecListContainer(name);
    const std::vector<const char*>& containers = codecInfo(codec).containers;
    // H.264 with "nut" checks "mkv" and passes. HAP with "nut" fails, because its only container
    // is "mov".
    return std::any_of(containers.begin(), containers.end(),
                       [&](const char* container) { return listed == container; });
}

std::string muxerFor(const std::string& extension) {
    const ContainerInfo* container = containerNamed(extension);
    // "nut" as a file extension gets no muxer, while pipeMuxerFor gives it one.
    return container && !container->pipeOnly() ? container->muxer : "";
}

std::string pipeMuxerFor(const std::string& format) {
    const ContainerInfo* container = containerNamed(format);
    return container ? container->muxer : "";
}

}  // namespace toolkit
