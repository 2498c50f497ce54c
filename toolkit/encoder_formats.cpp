/*
 * Turns a codec choice into ffmpeg's output options for the picture, and a container plus the
 * source's sound codec into options for the sound. Each picture option list flips the bottom-first
 * rows upright with vflip, then pads to even or multiple-of-4 sizes where the pixel format or
 * texture needs it.
 */
#include "toolkit/encoder_formats.h"

#include <algorithm>

namespace toolkit {

std::vector<std::string> videoArguments(Codec codec, const CodecSettings& settings) {
    // vflip only changes ffmpeg's row stride, so it costs nothing.
    const std::string even = "vflip,pad=ceil(iw/2)*2:ceil(ih/2)*2";
    switch (codec) {
        case Codec::H264:
            // yuv420p halves the colour planes both ways, hence the even padding; the CRF is the
            // user's or the codec table's standard.
            return {"-vf", even, "-c:v", "libx264", "-preset", settings.preset, "-crf",
                    std::to_string(settings.quality.value_or(codecInfo(codec).crf->standard)), "-pix_fmt", "yuv420p"};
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
            // For example, 1918x1080 pads to 1920x1080: ceil(1918/4)*4 = 480*4.
            return {"-vf", "vflip,pad=ceil(iw/4)*4:ceil(ih/4)*4", "-c:v", "hap", "-format", format, "-pix_fmt",
                    "rgba"};
        }
        case Codec::Vp9:
            return {"-vf", "vflip", "-c:v", "libvpx-vp9", "-pix_fmt", "yuva420p", "-crf",
                    std::to_string(settings.quality.value_or(codecInfo(codec).crf->standard)), "-b:v", "0", "-row-mt", "1", "-deadline", "good",
                    "-cpu-used", "4"};
    }
    // Reached only for a Codec value outside the cases above: an empty list.
    return {};
}

std::vector<std::string> soundArguments(const std::string& muxer, const std::string& soundCodec) {
    if (muxer == "webm") {
        // WebM carries only Opus or Vorbis sound; any other source codec is encoded to Opus.
        if (soundCodec == "opus" || soundCodec == "vorbis") return {"-c:a", "copy"};
        return {"-c:a", "libopus", "-b:a", "160k"};
    }
    // Matroska copies any named codec; an empty codec falls through to AAC.
    if (muxer == "matroska" && !soundCodec.empty()) return {"-c:a", "copy"};
    // Other containers copy only these; FLAC into such a container becomes AAC at 192k.
    static const char* const copyable[] = {"aac", "mp3", "ac3", "eac3", "alac"};
    if (std::find(std::begin(copyable), std::end(copyable), soundCodec) != std::end(copyable))
        return {"-c:a", "copy"};
    return {"-c:a", "aac", "-b:a", "192k"};
}

}  // namespace toolkit
