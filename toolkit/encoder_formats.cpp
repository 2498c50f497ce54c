#include "toolkit/encoder_formats.h"

#include <algorithm>
#include <cctype>

namespace toolkit {

std::string lowerExtension(const std::string& path) {
    const size_t dot = path.find_last_of('.');
    const size_t slash = path.find_last_of('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string extension = path.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

const std::vector<CodecInfo>& codecTable() {
    static const std::vector<CodecInfo> table = {
        {Codec::H264, "h264", "H.264 (x264, 4:2:0), no alpha: plays everywhere", false, {"mp4", "mov", "mkv"}},
        {Codec::ProRes422HQ, "prores", "ProRes 422 HQ, no alpha: for editing", false, {"mov", "mkv"}},
        {Codec::ProRes4444, "prores-4444", "ProRes 4444 with alpha: for editing and compositing", true,
         {"mov", "mkv"}},
        {Codec::Hap, "hap", "HAP, no alpha: decoded on the GPU by VJ hosts", false, {"mov"}},
        {Codec::HapAlpha, "hap-alpha", "HAP Alpha: HAP with alpha", true, {"mov"}},
        {Codec::HapQ, "hap-q", "HAP Q, no alpha: HAP at higher quality, twice the size", false, {"mov"}},
        {Codec::Vp9, "vp9", "VP9 with alpha: for browsers and small files", true, {"webm", "mkv"}},
    };
    return table;
}

const CodecInfo& codecInfo(Codec codec) {
    for (const CodecInfo& info : codecTable())
        if (info.codec == codec) return info;
    return codecTable().front();
}

std::optional<Codec> codecByName(const std::string& name) {
    for (const CodecInfo& info : codecTable())
        if (name == info.name) return info.codec;
    return std::nullopt;
}

std::optional<Codec> defaultCodecFor(const std::string& extension) {
    if (extension == "mp4" || extension == "mkv") return Codec::H264;
    if (extension == "mov") return Codec::ProRes4444;
    if (extension == "webm") return Codec::Vp9;
    return std::nullopt;
}

bool containerTakes(Codec codec, const std::string& extension) {
    const std::vector<const char*>& containers = codecInfo(codec).containers;
    return std::any_of(containers.begin(), containers.end(),
                       [&](const char* container) { return extension == container; });
}

std::string muxerFor(const std::string& extension) {
    if (extension == "mp4") return "mp4";
    if (extension == "mov") return "mov";
    if (extension == "mkv") return "matroska";
    if (extension == "webm") return "webm";
    return {};
}

std::string pipeMuxerFor(const std::string& format) {
    if (format == "nut") return "nut";
    return muxerFor(format);
}

std::string videoExtensionsText() { return ".mp4, .mov, .mkv, .webm"; }

std::vector<std::string> videoArguments(Codec codec, const CodecSettings& settings) {
    // vflip only changes ffmpeg's row stride, so it costs nothing.
    const std::string even = "vflip,pad=ceil(iw/2)*2:ceil(ih/2)*2";
    switch (codec) {
        case Codec::H264:
            return {"-vf", even, "-c:v", "libx264", "-preset", settings.preset, "-crf",
                    std::to_string(settings.quality.value_or(18)), "-pix_fmt", "yuv420p"};
        case Codec::ProRes422HQ:
            return {"-vf", even, "-c:v", "prores_ks", "-profile:v", "3", "-vendor", "apl0", "-pix_fmt",
                    "yuv422p10le"};
        case Codec::ProRes4444:
            return {"-vf", "vflip", "-c:v", "prores_ks", "-profile:v", "4", "-vendor", "apl0", "-pix_fmt",
                    "yuva444p10le", "-alpha_bits", "16"};
        case Codec::Hap:
        case Codec::HapAlpha:
        case Codec::HapQ: {
            // HAP's texture blocks are 4x4 pixels.
            const char* format = codec == Codec::Hap ? "hap" : codec == Codec::HapAlpha ? "hap_alpha" : "hap_q";
            return {"-vf", "vflip,pad=ceil(iw/4)*4:ceil(ih/4)*4", "-c:v", "hap", "-format", format, "-pix_fmt",
                    "rgba"};
        }
        case Codec::Vp9:
            return {"-vf", "vflip", "-c:v", "libvpx-vp9", "-pix_fmt", "yuva420p", "-crf",
                    std::to_string(settings.quality.value_or(31)), "-b:v", "0", "-row-mt", "1", "-deadline", "good",
                    "-cpu-used", "4"};
    }
    return {};
}

std::vector<std::string> soundArguments(const std::string& muxer, const std::string& soundCodec) {
    if (muxer == "webm") {
        if (soundCodec == "opus" || soundCodec == "vorbis") return {"-c:a", "copy"};
        return {"-c:a", "libopus", "-b:a", "160k"};
    }
    if (muxer == "matroska" && !soundCodec.empty()) return {"-c:a", "copy"};
    static const char* const copyable[] = {"aac", "mp3", "ac3", "eac3", "alac"};
    if (std::find(std::begin(copyable), std::end(copyable), soundCodec) != std::end(copyable))
        return {"-c:a", "copy"};
    return {"-c:a", "aac", "-b:a", "192k"};
}

}  // namespace toolkit
