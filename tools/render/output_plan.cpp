/*
 * Checks a run's outputs before anything is written and decides whether files that already exist
 * may be replaced. checkOutputs refuses folders, two outputs that are one file, and an output or
 * progress file that is one of the inputs. existingOutputs collects the run's targets that exist
 * already, with PNG sequence frames found by scanning the pattern's folder in sequenceFiles, and
 * confirmOverwrite turns that list into -y, -n, a terminal prompt or a refusal.
 */
#include "output_plan.h"

#include "file_checks.h"
#include "toolkit/png_outputs.h"
#include "toolkit/staged_outputs.h"
#include "toolkit/tool_error.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <iostream>

namespace render {
namespace {

// The frame numbers of files in the pattern's folder that the pattern names (with its own zero padding).
std::vector<std::pair<int64_t, std::string>> sequenceFiles(const std::string& pattern) {
    std::vector<std::pair<int64_t, std::string>> found;
    const std::string folder = folderOf(pattern);
    const size_t slash = pattern.find_last_of('/');
    const std::string namePattern = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
    const size_t percent = namePattern.find('%');
    if (percent == std::string::npos) return found;
    const std::string prefix = namePattern.substr(0, percent);
    // The suffix starts after the first 'd' following '%', so "frame_%05d.png" gives the prefix
    // "frame_" and the suffix ".png".
    const std::string suffix = namePattern.substr(namePattern.find('d', percent) + 1);
    DIR* dir = opendir(folder.c_str());
    if (!dir) return found;
    while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        // The name must be longer than prefix and suffix together, so at least one digit lies
        // between them.
        if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        const std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
        // At most 18 digits always fit in int64_t, so std::stoll cannot overflow on what passes.
        if (digits.size() > 18 || !std::all_of(digits.begin(), digits.end(), ::isdigit)) continue;
        const int64_t index = std::stoll(digits);
        // Rebuilding the name from its number keeps only files with the pattern's own padding:
        // with %05d, "frame_00007.png" counts and "frame_7.png" does not.
        const std::string path = sequencePath(pattern, index);
        if (path.substr(path.find_last_of('/') + 1) == name || path == name) found.emplace_back(index, path);
    }
    closedir(dir);
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace

void checkOutputs(const RenderOptions& options, const InputPlan& plannedInput) {
    std::vector<std::string> files;  // single files this run writes
    // A sequence has no single file, and "-" is standard output, so neither joins the list.
    if (options.outputKind != OutputKind::PngSequence && options.output != "-") files.push_back(options.output);
    if (!options.contactSheet.empty()) files.push_back(options.contactSheet);
    for (const std::string& file : files)
        if (isFolder(file))
            throw ToolError(quoted(file) + " is a folder; give a file name in it, e.g. '" + file +
                              (file.back() == '/' ? "" : "/") + "out." + lowerExtension(options.output) + "'");
    // Only the name of frame 0 is checked for being a folder.
    if (options.outputKind == OutputKind::PngSequence && isFolder(sequencePath(options.output, 0)))
        throw ToolError(quoted(sequencePath(options.output, 0)) + " is a folder");
    if (files.size() == 2 && sameFile(files[0], files[1]))
        throw ToolError("-o and --contact-sheet name the same file " + quoted(files[0]) +
                          "; one would overwrite the other");
    std::vector<std::string> inputs;
    if (!plannedInput.path.empty()) inputs.push_back(plannedInput.path);
    if (!options.audio.empty()) inputs.push_back(options.audio);
    // A --look file is read by the run, so it counts as an input that no output may overwrite.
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
    // Only the first and the last frame names are compared with the inputs: 100 frames checks
    // indices 0 and 99.
    if (options.outputKind == OutputKind::PngSequence)
        for (const std::string& input : inputs)
            for (int64_t index : {int64_t{0}, plannedInput.frames - 1})
                if (sameFile(sequencePath(options.output, index), input))
                    throw ToolError("output " + quoted(options.output) + " would overwrite the input " +
                                      quoted(input));
}

std::vector<std::string> sequenceFilesFrom(const std::string& pattern, int64_t first) {
    std::vector<std::pair<int64_t, std::string>> found = sequenceFiles(pattern);
    std::sort(found.begin(), found.end());
    std::vector<std::string> paths;
    for (const auto& [index, path] : found)
        if (index >= first) paths.push_back(path);
    return paths;
}

std::vector<std::string> existingOutputs(const RenderOptions& options, const InputPlan& input) {
    std::vector<std::string> existing;
    if (options.outputKind == OutputKind::PngSequence) {
        // A clip with neither an asked length nor a known one may write any frame number, so every
        // matching file counts; otherwise only indices below plan.frames do, and with 120 frames,
        // frame 200 is left out.
        const bool bounded = input.kind != InputPlan::Kind::Video || input.framesLimited ||
                             input.knownFrames > 0;
        for (const auto& [index, path] : sequenceFiles(options.output))
            if (!bounded || index < input.frames) existing.push_back(path);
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
    // An empty list or -y means there is nothing to ask.
    if (existing.empty() || options.overwrite == Overwrite::Always) return;
    std::string what = quoted(existing.front());
    // Three files read "'a.png' and 2 more exist".
    if (existing.size() > 1) what += " and " + std::to_string(existing.size() - 1) + " more";
    const std::string verb = existing.size() > 1 ? " exist" : " exists";
    if (options.overwrite == Overwrite::Never)
        throw ToolError(what + verb + " and -n keeps it; nothing written");
    // Without a terminal on standard input no one can answer the prompt, so the run refuses
    // instead of waiting.
    if (!isatty(STDIN_FILENO))
        throw ToolError(what + verb + "; give -y to overwrite or -n to keep existing files");
    std::fprintf(stderr, "morvanith-render: %s%s. Overwrite? [y/N] ", what.c_str(), verb.c_str());
    std::fflush(stderr);
    std::string answer;
    // Only "y", "Y" or "yes" goes on; an empty line, end of input or anything else refuses.
    if (!std::getline(std::cin, answer) || (answer != "y" && answer != "Y" && answer != "yes"))
        throw ToolError("not overwriting " + what + "; nothing written");
}

}  // namespace render
