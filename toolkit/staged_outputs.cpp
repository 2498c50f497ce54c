/*
 * Stages a run's output files in per-process hidden folders beside their destinations, then moves
 * them all into place or removes them. makeFolders records each folder it creates. stage picks the
 * staging folder for a destination, first clearing leftovers of dead processes there. commit
 * renames the files in order, keeps a hard-linked backup of each file it replaces, and undoes its
 * renames at the first failure. discard, which the destructor also runs when no commit completed,
 * removes staged files, staging folders and created folders; one mutex guards the lists.
 */
#include "toolkit/staged_outputs.h"

#include "toolkit/tool_error.h"
#include "toolkit/stale_staging.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace toolkit {
namespace {

// Everything after the last slash: "out/a.png" gives "a.png", and a path with no slash comes back
// whole.
std::string baseName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// lstat does not follow links, so a dangling symbolic link counts as present.
bool exists(const std::string& path) {
    struct stat status {};
    return lstat(path.c_str(), &status) == 0;
}

}  // namespace

// Examples: "a.png" gives ".", "/a.png" gives "/", and "x/y/a.png" gives "x/y".
std::string folderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

StagedOutputs::~StagedOutputs() {
    if (!committed_) discard();
}

void StagedOutputs::makeFolders(const std::string& finalPath) {
    const std::string folder = folderOf(finalPath);
    std::vector<std::string> missing;
    // Climbs until it reaches an existing folder, "." or "/": for "a/b/c.png" with neither folder
    // present, missing holds "a/b" then "a", and the loop below makes them in reverse order.
    for (std::string step = folder; step != "." && step != "/" && !exists(step); step = folderOf(step))
        missing.push_back(step);
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        // On EEXIST the folder is still recorded; discard's rmdir removes it only if it is empty.
        if (mkdir(it->c_str(), 0777) != 0 && errno != EEXIST)
            throw ToolError("cannot make folder '" + *it + "' for '" + finalPath + "': " + std::strerror(errno));
        // The lock covers only the list; mkdir runs without it.
        std::lock_guard<std::mutex> lock(mutex_);
        madeFolders_.push_back(*it);
    }
}

// Runs with mutex_ already held by stage(); the first call for a destination folder recovers stale
// staging there before making its own.
std::string StagedOutputs::stagingFolderFor(const std::string& folder) {
    const std::string staging = stagingFolderName(folder, getpid());
    for (const std::string& known : stagingFolders_)
        if (known == staging) return staging;
    recoverStaleStaging(folder);
    if (mkdir(staging.c_str(), 0700) != 0 && errno != EEXIST)
        throw ToolError("cannot write in folder '" + folder + "': " + std::strerror(errno));
    stagingFolders_.push_back(staging);
    return staging;
}

std::string StagedOutputs::stage(const std::string& finalPath) {
    std::lock_guard<std::mutex> lock(mutex_);
    const std::string staged = stagingFolderFor(folderOf(finalPath)) + "/" + baseName(finalPath);
    files_.push_back({staged, finalPath});
    return staged;
}

// Searches from the end for the newest entry; std::next(it).base() is the forward iterator to that
// same element. When nothing matches, nothing happens.
void StagedOutputs::drop(const std::string& finalPath) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = files_.rbegin(); it != files_.rend(); ++it)
        if (it->final == finalPath) {
            std::remove(it->staged.c_str());
            files_.erase(std::next(it).base());
            return;
        }
}

void StagedOutputs::commit() {
    std::lock_guard<std::mutex> lock(mutex_);
    struct Moved {
        const File* file;
        std::string backup;  // a second name for the file it replaced; empty when there was none
    };
    std::vector<Moved> moved;
    const auto rollBack = [&] {
        for (auto it = moved.rbegin(); it != moved.rend(); ++it) {
            if (it->backup.empty())
                std::remove(it->file->final.c_str());
            else
                std::rename(it->backup.c_str(), it->file->final.c_str());
        }
    };
    for (const File& file : files_) {
        // A hard link keeps the old file reachable while the new one replaces it in one atomic rename, so the
        // destination never goes missing and can be restored.
        std::string backup;
        if (exists(file.final)) {
            backup = file.staged + ".replaced";
            // When the link fails, the rename still goes ahead, only without a backup.
            if (link(file.final.c_str(), backup.c_str()) != 0) backup.clear();
        }
        if (std::rename(file.staged.c_str(), file.final.c_str()) != 0) {
            const int error = errno;
            if (!backup.empty()) std::remove(backup.c_str());
            rollBack();
            throw ToolError("cannot write '" + file.final + "': " + std::strerror(error) +
                              "; no output was changed");
        }
        // The pointer stays valid because files_ is not changed during the loop.
        moved.push_back({&file, backup});
    }
    // The marker is written before the backups are removed, so a crash from here on leaves folders
    // that recovery treats as committed, keeping the new files.
    for (const std::string& folder : stagingFolders_) markCommitted(folder);
    for (const Moved& m : moved)
        if (!m.backup.empty()) std::remove(m.backup.c_str());
    // Set before the cleanup so the destructor does not discard; the rmdir below succeeds only
    // once the folder is empty.
    committed_ = true;
    for (const std::string& folder : stagingFolders_) {
        std::remove((folder + "/.committed").c_str());
        rmdir(folder.c_str());
    }
    stagingFolders_.clear();
    files_.clear();
}

void StagedOutputs::discard() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const File& file : files_) std::remove(file.staged.c_str());
    files_.clear();
    for (const std::string& folder : stagingFolders_) rmdir(folder.c_str());
    stagingFolders_.clear();
    // Deepest first, so each parent is already empty when its turn comes.
    for (auto it = madeFolders_.rbegin(); it != madeFolders_.rend(); ++it) rmdir(it->c_str());
    madeFolders_.clear();
}

}  // namespace toolkit
