/*
 * Builds the help, error and documentation texts by walking codec_table.h in its own order, so no
 * wording about codecs or containers is stored separately. Two helpers filter the file containers
 * and the containers whose default is a given codec. Every public function here reads the tables
 * afresh on each call.
 */
#include "toolkit/codec_texts.h"

#include <algorithm>
#include <vector>

namespace toolkit {
namespace {

// "a, b or c"
std::string listInWords(const std::vector<std::string>& items) {
    // ["mp4","mov","nut"] gives "mp4, mov or nut"; one item gives itself; none gives "".
    std::string text;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0) text += i + 1 == items.size() ? " or " : ", ";
        text += items[i];
    }
    return text;
}

std::vector<const ContainerInfo*> fileContainers() {
    std::vector<const ContainerInfo*> files;
    // Keeps table order and skips pipe-only containers, so NUT never appears in file lists.
    for (const ContainerInfo& info : containerTable())
        if (!info.pipeOnly()) files.push_back(&info);
    return files;
}

std::vector<const ContainerInfo*> containersDefaultingTo(Codec codec) {
    std::vector<const ContainerInfo*> containers;
    for (const ContainerInfo* info : fileContainers())
        if (info->defaultCodec == codec) containers.push_back(info);
    return containers;
}

}  // namespace

std::string codecHelpText() {
    std::string defaults;
    for (const CodecInfo& codec : codecTable()) {
        const std::vector<const ContainerInfo*> containers = containersDefaultingTo(codec.codec);
        // Codecs that no extension defaults to, such as the ProRes 422 HQ and HAP variants, are
        // left out of the defaults list.
        if (containers.empty()) continue;
        if (!defaults.empty()) defaults += ", ";
        for (size_t i = 0; i < containers.size(); ++i) defaults += (i ? "/." : ".") + std::string(containers[i]->name);
        defaults += std::string(" ") + codec.name;
    }
    // With the current table the head reads "Video codec (default by extension: .mp4/.mkv h264,
    // .mov prores-4444, .webm vp9):".
    std::string text = "Video codec (default by extension: " + defaults + "):";
    for (const CodecInfo& info : codecTable())
        text += std::string("\n  ") + info.name + ": " + info.description + " (" + codecContainersText(info.codec) + ")";
    return text;
}

std::string codecNamesText() {
    std::string text;
    // Gives "h264 prores prores-4444 hap hap-alpha hap-q vp9".
    for (const CodecInfo& info : codecTable()) text += (text.empty() ? "" : " ") + std::string(info.name);
    return text;
}

std::string codecContainersText(Codec codec) {
    std::string text;
    for (const char* container : codecInfo(codec).containers)
        text += (text.empty() ? "." : ", .") + std::string(container);
    return text;
}

std::string videoExtensionsText() {
    std::string text;
    for (const ContainerInfo* info : fileContainers()) text += (text.empty() ? "." : ", .") + std::string(info->name);
    return text;
}

std::string pipeFormatsText() {
    std::vector<std::string> names;
    // Unlike videoExtensionsText, this includes the pipe-only containers, giving "mp4, mov, mkv,
    // webm or nut".
    for (const ContainerInfo& info : containerTable()) names.emplace_back(info.name);
    return listInWords(names);
}

std::string crfHelpText() {
    std::vector<std::string> scales;
    for (const CodecInfo& info : codecTable())
        if (info.crf)
            scales.push_back(std::string(info.name) + " (" + std::to_string(info.crf->lowest) + "-" +
                             std::to_string(info.crf->highest) + ", default " + std::to_string(info.crf->standard) +
                             ")");
    std::string text = "Quality for ";
    // Gives "Quality for h264 (0-51, default 18) and vp9 (0-63, default 31); lower is better".
    // With three or more codecs, every pair is still joined by " and ".
    for (size_t i = 0; i < scales.size(); ++i) text += (i ? " and " : "") + scales[i];
    return text + "; lower is better";
}

int highestCrf() {
    // Currently 63 (VP9); 0 if no codec took --crf.
    int highest = 0;
    for (const CodecInfo& info : codecTable())
        if (info.crf) highest = std::max(highest, info.crf->highest);
    return highest;
}

std::string codecTableMarkdown() {
    std::string text = "| `--codec` | what | alpha | containers | default for | `--crf` |\n"
                       "|---|---|---|---|---|---|\n";
    for (const CodecInfo& info : codecTable()) {
        std::string containers;
        for (const char* container : info.containers)
            containers += (containers.empty() ? "`." : " `.") + std::string(container) + "`";
        std::string defaultFor;
        for (const ContainerInfo* container : containersDefaultingTo(info.codec))
            defaultFor += (defaultFor.empty() ? "`." : " `.") + std::string(container->name) + "`";
        std::string crf;
        if (info.crf)
            crf = std::to_string(info.crf->lowest) + "–" + std::to_string(info.crf->highest) + ", default " +
                  std::to_string(info.crf->standard);
        // Codecs with no default extension or no --crf get empty cells, so every row keeps six
        // columns.
        text += "| `" + std::string(info.name) + "` | " + info.description + " | " + (info.keepsAlpha ? "yes" : "no") +
                " | " + containers + " | " + defaultFor + " | " + crf + " |\n";
    }
    return text;
}

}  // namespace toolkit
