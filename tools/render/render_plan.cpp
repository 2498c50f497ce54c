#include "render_plan.h"

#include "toolkit/png_outputs.h"
#include "toolkit/tool_error.h"
#include "toolkit/staged_outputs.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

namespace render {

using namespace toolkit;
namespace {

constexpr double kDefaultSeconds = 4.0;  // the test scene and stills
constexpr FrameSize kSceneSize{960, 540};
constexpr Rational kDefaultRate{30, 1};

std::string quoted(const std::string& path) { return "'" + path + "'"; }

bool isFolder(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool exists(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0;
}

// The absolute, resolved form of a path whose last part may not exist yet, so that "out.mp4", "./out.mp4"
// and "/here/out.mp4" compare equal.
std::string canonical(const std::string& path) {
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved)) return resolved;
    const size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (realpath(folderOf(path).c_str(), resolved)) return std::string(resolved) + "/" + name;
    return path;
}

bool sameFile(const std::string& a, const std::string& b) {
    struct stat first {}, second {};
    if (stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0)
        return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
    return canonical(a) == canonical(b);
}

std::string seconds(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3g s", value);
    return text;
}

InputPlan planInput(const RenderOptions& options) {
    InputPlan plan;
    std::optional<MediaInfo> media;
    FrameSize shown = kSceneSize;
    if (!options.input.empty()) {
        media = probeMedia(options.input);
        if (!media->video) throw ToolError(quoted(options.input) + " has no picture (no video stream)");
        plan.kind = media->isStill ? InputPlan::Kind::Still : InputPlan::Kind::Video;
        plan.path = options.input;
        const VideoStream& video = *media->video;
        if (video.width < 1 || video.height < 1)
            throw ToolError("cannot tell the picture size of " + quoted(options.input) + "; give --size");
        shown = {video.displayWidth(), video.displayHeight()};
        plan.shape = std::to_string(video.width) + "x" + std::to_string(video.height);
        if (video.rotation) plan.shape += " turned " + std::to_string(video.rotation) + " degrees";
        if (video.sampleAspect.numerator != video.sampleAspect.denominator)
            plan.shape += " with " + std::to_string(video.sampleAspect.numerator) + ":" +
                          std::to_string(video.sampleAspect.denominator) + " pixels";
        plan.shape += ", shown " + std::to_string(shown.width) + "x" + std::to_string(shown.height);
    }
    plan.format.width = shown.width;
    plan.format.height = shown.height;
    if (options.size) {
        plan.format.width = options.size->width;
        plan.format.height = options.size->height;
    }
    if (plan.kind != InputPlan::Kind::Scene)
        plan.format.fitFilter = fitFilter(shown, {plan.format.width, plan.format.height}, options.fit);

    if (options.frameRate) {
        plan.format.frameRate = *options.frameRate;
    } else if (plan.kind == InputPlan::Kind::Video) {
        if (!media->video->frameRate.valid())
            throw ToolError("cannot tell the frame rate of " + quoted(options.input) + "; give --fps");
        plan.format.frameRate = media->video->frameRate;
    } else {
        plan.format.frameRate = kDefaultRate;
    }
    const double rate = plan.format.frameRate.value();

    // Only a clip has a time to seek in.
    if (options.start > 0.0 && plan.kind != InputPlan::Kind::Video)
        throw ToolError("--start needs a video input; " +
                          (plan.kind == InputPlan::Kind::Still ? quoted(options.input) + " is a still image"
                                                               : std::string("the test scene has no time to skip")));
    if (plan.kind == InputPlan::Kind::Video) plan.format.start = options.start;
    const double length =
        plan.kind == InputPlan::Kind::Video ? (media->video->duration > 0.0 ? media->video->duration : media->duration)
                                            : 0.0;
    if (length > 0.0) {
        if (options.start >= length)
            throw ToolError("--start " + seconds(options.start) + " is past the end of " + quoted(options.input) +
                              " (" + seconds(length) + ")");
        plan.knownFrames = std::max<int64_t>(1, std::llround((length - options.start) * rate));
    }

    plan.framesLimited = true;
    if (options.frames) {
        plan.frames = *options.frames;
    } else if (options.duration) {
        plan.frames = std::max<int64_t>(1, std::llround(*options.duration * rate));
    } else if (plan.kind == InputPlan::Kind::Video) {
        // A header without a length (a browser's recording, a raw stream): until the input ends, frames
        // counted as they come.
        plan.frames = plan.knownFrames;
        plan.framesLimited = false;
    } else {
        plan.frames = std::llround(kDefaultSeconds * rate);
    }
    if (options.outputKind == OutputKind::SinglePng && options.frame) {
        if (plan.knownFrames > 0 && *options.frame >= plan.knownFrames)
            throw ToolError("--frame " + std::to_string(*options.frame) + " is past the end of " +
                              quoted(options.input) + ": it has " + std::to_string(plan.knownFrames) +
                              " frames (0 .. " + std::to_string(plan.knownFrames - 1) + ")" +
                              (options.start > 0.0 ? " after --start" : ""));
        if (options.duration && *options.frame >= plan.frames)
            throw ToolError("--frame " + std::to_string(*options.frame) + " is past the " +
                              std::to_string(plan.frames) + " frames of --duration " + seconds(*options.duration));
        plan.frames = *options.frame + 1;
        plan.framesLimited = true;
    }

    if (plan.frames == 0 && !options.contactSheet.empty())
        throw ToolError("--contact-sheet needs the length of " + quoted(options.input) +
                          ", which its header does not give; give --frames or --duration");
    if (!options.audio.empty()) {
        const MediaInfo sound = probeMedia(options.audio);
        if (!sound.audio) throw ToolError(quoted(options.audio) + " has no sound (no audio stream)");
        plan.soundPath = options.audio;
        plan.soundCodec = sound.audio->codec;
        plan.soundChannels = sound.audio->channels;
    } else if (media && media->audio) {
        plan.soundPath = options.input;
        plan.soundCodec = media->audio->codec;
        plan.soundChannels = media->audio->channels;
    }
    // The sound stays with the picture: the input's own from the same point, a separate file from its start
    // when the input is a clip that starts later too.
    if (!plan.soundPath.empty()) plan.soundStart = options.start;
    return plan;
}

std::vector<ParameterSetting> planSettings(const RenderOptions& options, const ParameterTable& table,
                                           const std::optional<toolkit::Look>& look) {
    std::vector<ParameterSetting> settings;
    if (look) settings = toolkit::lookSettings(*look, table, options.look);
    if (!options.style.empty()) settings.push_back(table.resolve("Style", options.style));
    if (!options.quality.empty()) settings.push_back(table.resolve("Quality", options.quality));
    if (options.opacity) {
        char value[32];
        std::snprintf(value, sizeof value, "%.9g", static_cast<double>(*options.opacity));
        settings.push_back(table.resolve("FX Opacity", value));
    }
    for (ParameterSetting& setting : resolveAssignments(options.parameters, table)) settings.push_back(std::move(setting));
    return settings;
}

std::vector<toolkit::ParameterTrack> planTracks(const RenderOptions& options, const ParameterTable& table,
                                                const std::optional<toolkit::Look>& look) {
    std::vector<toolkit::ParameterTrack> tracks;
    const auto add = [&](toolkit::ParameterTrack track) {
        // A --key for a parameter the look keys already replaces the look's track.
        for (toolkit::ParameterTrack& existing : tracks)
            if (existing.index == track.index) {
                existing = std::move(track);
                return;
            }
        tracks.push_back(std::move(track));
    };
    if (look) {
        for (const toolkit::LookTrack& track : look->tracks) {
            try {
                add(toolkit::resolveTrack(track, table));
            } catch (const ToolError& error) {
                throw ToolError("look '" + options.look + "' line " + std::to_string(track.line) + ": " +
                                  error.what());
            }
        }
    }
    std::vector<uint32_t> keyedByOption;
    for (const std::string& assignment : options.keys) {
        const size_t equals = assignment.find('=');
        if (equals == std::string::npos)
            throw ToolError("--key \"" + assignment + "\" needs the form NAME=TIME:VALUE, ..., e.g. "
                              "\"Flow=0:0.2, 4:1\"");
        std::string name = assignment.substr(0, equals);
        name.erase(0, name.find_first_not_of(" \t"));
        name.erase(name.find_last_not_of(" \t") + 1);
        toolkit::ParameterTrack track;
        try {
            track = toolkit::resolveTrack(toolkit::parseTrack(name, assignment.substr(equals + 1)), table);
        } catch (const ToolError& error) {
            throw ToolError("--key: " + std::string(error.what()));
        }
        // Two tracks for one parameter cannot both play, as in a look file.
        for (const uint32_t keyed : keyedByOption)
            if (keyed == track.index)
                throw ToolError("--key for \"" + track.name + "\" is given twice; give all its keys in one --key");
        keyedByOption.push_back(track.index);
        add(std::move(track));
    }
    return tracks;
}

void checkOutputs(const RenderOptions& options, const RenderPlan& plan) {
    std::vector<std::string> files;  // single files this run writes
    if (options.outputKind != OutputKind::PngSequence && options.output != "-") files.push_back(options.output);
    if (!options.contactSheet.empty()) files.push_back(options.contactSheet);
    for (const std::string& file : files)
        if (isFolder(file))
            throw ToolError(quoted(file) + " is a folder; give a file name in it, e.g. '" + file +
                              (file.back() == '/' ? "" : "/") + "out." + lowerExtension(options.output) + "'");
    if (options.outputKind == OutputKind::PngSequence && isFolder(sequencePath(options.output, 0)))
        throw ToolError(quoted(sequencePath(options.output, 0)) + " is a folder");
    if (files.size() == 2 && sameFile(files[0], files[1]))
        throw ToolError("-o and --contact-sheet name the same file " + quoted(files[0]) +
                          "; one would overwrite the other");
    std::vector<std::string> inputs;
    if (!plan.input.path.empty()) inputs.push_back(plan.input.path);
    if (!options.audio.empty()) inputs.push_back(options.audio);
    if (!options.look.empty()) inputs.push_back(options.look);
    for (const std::string& file : files)
        for (const std::string& input : inputs)
            if (sameFile(file, input))
                throw ToolError("output " + quoted(file) + " is the input " + quoted(input) +
                                  "; writing it would destroy the input");
    // The progress file is written from the first frame on, outside the staging: it must name nothing else.
    if (!options.progress.empty() && options.progress != "-") {
        for (const std::string& input : inputs)
            if (sameFile(options.progress, input))
                throw ToolError("--progress " + quoted(options.progress) + " is the input " + quoted(input) +
                                  "; writing it would destroy the input");
        for (const std::string& file : files)
            if (sameFile(options.progress, file))
                throw ToolError("--progress " + quoted(options.progress) + " is the output " + quoted(file));
        if (options.outputKind == OutputKind::PngSequence && sameFile(options.progress, sequencePath(options.output, 0)))
            throw ToolError("--progress " + quoted(options.progress) + " is a frame of " + quoted(options.output));
    }
    if (options.outputKind == OutputKind::PngSequence)
        for (const std::string& input : inputs)
            for (int64_t index : {int64_t{0}, plan.input.frames - 1})
                if (sameFile(sequencePath(options.output, index), input))
                    throw ToolError("output " + quoted(options.output) + " would overwrite the input " +
                                      quoted(input));
}

// The frame numbers of files in the pattern's folder that the pattern names (with its own zero padding).
std::vector<std::pair<int64_t, std::string>> sequenceFiles(const std::string& pattern) {
    std::vector<std::pair<int64_t, std::string>> found;
    const std::string folder = folderOf(pattern);
    const size_t slash = pattern.find_last_of('/');
    const std::string namePattern = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
    const size_t percent = namePattern.find('%');
    if (percent == std::string::npos) return found;
    const std::string prefix = namePattern.substr(0, percent);
    const std::string suffix = namePattern.substr(namePattern.find('d', percent) + 1);
    DIR* dir = opendir(folder.c_str());
    if (!dir) return found;
    while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        const std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
        if (digits.size() > 18 || !std::all_of(digits.begin(), digits.end(), ::isdigit)) continue;
        const int64_t index = std::stoll(digits);
        const std::string path = sequencePath(pattern, index);
        if (path.substr(path.find_last_of('/') + 1) == name || path == name) found.emplace_back(index, path);
    }
    closedir(dir);
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace

std::string fitFilter(FrameSize from, FrameSize to, Fit fit) {
    const std::string size = std::to_string(to.width) + ":" + std::to_string(to.height);
    if (fit == Fit::Stretch || (from.width * static_cast<int64_t>(to.height) ==
                                to.width * static_cast<int64_t>(from.height)))
        return "scale=" + size + ":flags=bicubic,setsar=1";
    const double across = static_cast<double>(to.width) / from.width;
    const double down = static_cast<double>(to.height) / from.height;
    const double scale = fit == Fit::Contain ? std::min(across, down) : std::max(across, down);
    const auto side = [&](int length, int limit) {
        const int scaled = std::max(1, static_cast<int>(std::lround(length * scale)));
        return fit == Fit::Contain ? std::min(scaled, limit) : std::max(scaled, limit);
    };
    const int width = side(from.width, to.width);
    const int height = side(from.height, to.height);
    const std::string scaled = "scale=" + std::to_string(width) + ":" + std::to_string(height) + ":flags=bicubic,setsar=1";
    const int x = std::abs(to.width - width) / 2;
    const int y = std::abs(to.height - height) / 2;
    const std::string place = std::to_string(x) + ":" + std::to_string(y);
    if (fit == Fit::Contain) return scaled + ",pad=" + size + ":" + place + ":black";
    return scaled + ",crop=" + size + ":" + place;
}

std::optional<toolkit::Look> readLook(const RenderOptions& options) {
    if (options.look.empty()) return std::nullopt;
    return toolkit::loadLookFile(options.look);
}

RenderPlan planRender(const RenderOptions& options, const LoadedPlugin& plugin,
                      const std::optional<toolkit::Look>& look) {
    RenderPlan plan;
    plan.settings = planSettings(options, plugin.parameters, look);
    plan.tracks = planTracks(options, plugin.parameters, look);
    // A choice that changes over time starts at its first key's value, applied like any choice before the
    // first frame so that the plug-in sees it as a pick from its menu.
    for (const toolkit::ParameterTrack& track : plan.tracks)
        if (track.kind == toolkit::ParameterTrack::Kind::Hold) {
            ParameterSetting setting;
            setting.index = track.index;
            setting.name = track.name;
            setting.value = toolkit::trackValue(track, 0.0);
            setting.isMenuChoice = track.isMenuChoice;
            plan.settings.push_back(setting);
        }
    plan.input = planInput(options);
    if (options.output != "-") plan.outputs.push_back(options.output);
    if (!options.contactSheet.empty()) plan.outputs.push_back(options.contactSheet);
    checkOutputs(options, plan);
    return plan;
}

std::vector<std::string> sequenceFilesFrom(const std::string& pattern, int64_t first) {
    std::vector<std::pair<int64_t, std::string>> found = sequenceFiles(pattern);
    std::sort(found.begin(), found.end());
    std::vector<std::string> paths;
    for (const auto& [index, path] : found)
        if (index >= first) paths.push_back(path);
    return paths;
}

std::vector<std::string> existingOutputs(const RenderOptions& options, const RenderPlan& plan) {
    std::vector<std::string> existing;
    if (options.outputKind == OutputKind::PngSequence) {
        const bool bounded = plan.input.kind != InputPlan::Kind::Video || plan.input.framesLimited ||
                             plan.input.knownFrames > 0;
        for (const auto& [index, path] : sequenceFiles(options.output))
            if (!bounded || index < plan.input.frames) existing.push_back(path);
    } else if (options.output != "-" && exists(options.output)) {
        existing.push_back(options.output);
    }
    if (!options.contactSheet.empty() && exists(options.contactSheet)) existing.push_back(options.contactSheet);
    // A pipe or a terminal named as the progress file is not something to keep.
    struct stat progress {};
    if (!options.progress.empty() && options.progress != "-" && stat(options.progress.c_str(), &progress) == 0 &&
        S_ISREG(progress.st_mode))
        existing.push_back(options.progress);
    return existing;
}

void confirmOverwrite(const RenderOptions& options, const std::vector<std::string>& existing) {
    if (existing.empty() || options.overwrite == Overwrite::Always) return;
    std::string what = quoted(existing.front());
    if (existing.size() > 1) what += " and " + std::to_string(existing.size() - 1) + " more";
    const std::string verb = existing.size() > 1 ? " exist" : " exists";
    if (options.overwrite == Overwrite::Never)
        throw ToolError(what + verb + " and -n keeps it; nothing written");
    if (!isatty(STDIN_FILENO))
        throw ToolError(what + verb + "; give -y to overwrite or -n to keep existing files");
    std::fprintf(stderr, "morvanith-render: %s%s. Overwrite? [y/N] ", what.c_str(), verb.c_str());
    std::fflush(stderr);
    std::string answer;
    if (!std::getline(std::cin, answer) || (answer != "y" && answer != "Y" && answer != "yes"))
        throw ToolError("not overwriting " + what + "; nothing written");
}

std::string describePlan(const RenderOptions& options, const RenderPlan& plan, const ParameterTable& table) {
    const InputPlan& input = plan.input;
    std::string text = "morvanith-render: input: ";
    text += input.kind == InputPlan::Kind::Scene ? "the test scene" : quoted(input.path);
    if (!input.shape.empty()) text += " (" + input.shape + ")";
    text += "\nmorvanith-render: render: " + std::to_string(input.format.width) + "x" +
            std::to_string(input.format.height) + " at " + std::to_string(input.format.frameRate.numerator) + "/" +
            std::to_string(input.format.frameRate.denominator) + " fps, " +
            (input.framesLimited || input.kind != InputPlan::Kind::Video ? std::to_string(input.frames)
                                                                        : "about " + std::to_string(input.frames)) +
            " frames";
    if (input.format.start > 0.0) text += " from " + seconds(input.format.start);
    if (!input.format.fitFilter.empty()) text += " (" + input.format.fitFilter + ")";
    text += "\nmorvanith-render: sound: " + (input.soundPath.empty() ? std::string("none") : quoted(input.soundPath));
    text += "\nmorvanith-render: output: " + quoted(options.output);
    if (options.outputKind == OutputKind::Video)
        text += " (" + std::string(codecInfo(videoCodecOf(options)).description) + ")";
    if (!options.contactSheet.empty()) text += " and " + quoted(options.contactSheet);
    for (const ParameterSetting& setting : plan.settings)
        text += "\nmorvanith-render: set \"" + setting.name + "\" = " +
                toolkit::formatValue(table.find(setting.name), {setting.value, setting.text});
    for (const toolkit::ParameterTrack& track : plan.tracks)
        text += "\nmorvanith-render: keys for \"" + track.name + "\": " + std::to_string(track.keys.size());
    return text + "\n";
}

}  // namespace render
