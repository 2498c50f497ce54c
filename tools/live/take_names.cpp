/*
 * Picks names for takes and decides whether a recording may write over what is already there.
 * freeTakeName counts up suffixes until lstat finds nothing. confirmRecordingOverwrite runs before
 * anything is recorded: it returns when nothing is there or -y was given, and otherwise throws
 * toolkit::ToolError unless a person at a terminal answers yes.
 */
#include "tools/live/take_names.h"

#include "toolkit/png_outputs.h"
#include "toolkit/tool_error.h"

#include <cstdio>
#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

namespace live {
namespace {

// lstat rather than stat, so a dangling symbolic link still counts as a taken name.
bool exists(const std::string& path) {
    struct stat status {};
    return lstat(path.c_str(), &status) == 0;
}

}  // namespace

std::string freeTakeName(const std::string& folder, const std::string& stem, const std::string& extension) {
    for (int n = 0;; ++n) {
        // n = 0 gives the plain name: with stem "snap" and extension "png" the tries are snap.png,
        // snap-1.png, snap-2.png and so on, with no upper bound.
        const std::string path = folder + "/" + stem + (n ? "-" + std::to_string(n) : "") + "." + extension;
        if (!exists(path)) return path;
    }
}

void confirmRecordingOverwrite(const std::string& path, Overwrite overwrite) {
    // A sequence is known by its first frames; a recording of it starts at frame 0.
    const bool sequence = toolkit::isSequencePattern(path);
    std::string existing;
    if (!sequence && exists(path))
        existing = path;
    else if (sequence && (exists(toolkit::sequencePath(path, 0)) || exists(toolkit::sequencePath(path, 1))))
        existing = exists(toolkit::sequencePath(path, 0)) ? toolkit::sequencePath(path, 0)
                                                         : toolkit::sequencePath(path, 1);
    if (existing.empty() || overwrite == Overwrite::Always) return;
    const std::string what = "'" + existing + "' exists";
    if (overwrite == Overwrite::Never) throw toolkit::ToolError(what + " and -n keeps it; nothing recorded");
    // Without a terminal on stdin nobody can be asked, so Ask fails too, naming both flags.
    if (!isatty(STDIN_FILENO))
        throw toolkit::ToolError(what + "; give -y to overwrite or -n to keep existing files");
    std::fprintf(stderr, "morvanith-live: %s. Overwrite? [y/N] ", what.c_str());
    std::fflush(stderr);
    std::string answer;
    // Only "y", "Y" or "yes" agree; an empty line or end of input counts as no.
    if (!std::getline(std::cin, answer) || (answer != "y" && answer != "Y" && answer != "yes"))
        throw toolkit::ToolError("not overwriting '" + existing + "'; nothing recorded");
}

}  // namespace live
