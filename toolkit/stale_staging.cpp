/*
 * Settles the staging folders left by processes that no longer exist. recoverStaleStaging reads
 * the process id after the prefix of each matching name and, when that process is dead, hands the
 * folder to recover. recover uses the marker that markCommitted writes to decide whether replaced
 * files go back, then deletes the folder's entries and the folder itself.
 */
#include "toolkit/stale_staging.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace toolkit {
namespace {

const std::string kPrefix = ".morvanith-render-partial-";
const std::string kBackup = ".replaced";
const std::string kCommitted = ".committed";

// For the folder "." this gives the bare name, matching folderOf, which returns "." for bare
// names.
std::string inFolder(const std::string& folder, const std::string& name) {
    return folder == "." ? name : folder + "/" + name;
}

std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        closedir(dir);
    }
    return names;
}

bool exists(const std::string& path) {
    struct stat status {};
    return lstat(path.c_str(), &status) == 0;
}

// A process id that belongs to no process now. EPERM means a process of another user holds it: alive.
bool processGone(long pid) { return pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH; }

void recover(const std::string& folder, const std::string& staging) {
    const bool committed = exists(inFolder(staging, kCommitted));
    for (const std::string& name : namesIn(staging)) {
        const std::string path = inFolder(staging, name);
        // Only names longer than the suffix count, so a file named just ".replaced" is not a
        // backup.
        const bool backup = name.size() > kBackup.size() &&
                            name.compare(name.size() - kBackup.size(), kBackup.size(), kBackup) == 0;
        if (backup && !committed) {
            const std::string original = name.substr(0, name.size() - kBackup.size());
            // The new file left the staging folder for its destination, so the old one is put back; while the
            // new one is still here, the destination was never touched.
            if (!exists(inFolder(staging, original))) std::rename(path.c_str(), inFolder(folder, original).c_str());
        }
        // After a restoring rename, this remove finds nothing; every other entry, the marker
        // included, is deleted.
        std::remove(path.c_str());
    }
    rmdir(staging.c_str());
}

}  // namespace

std::string stagingFolderName(const std::string& folder, long pid) {
    return inFolder(folder, kPrefix + std::to_string(pid));
}

void markCommitted(const std::string& stagingFolder) {
    // Only the file's existence matters, and a failure to create it is ignored.
    const int fd = open(inFolder(stagingFolder, kCommitted).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) close(fd);
}

void recoverStaleStaging(const std::string& folder) {
    for (const std::string& name : namesIn(folder)) {
        if (name.compare(0, kPrefix.size(), kPrefix) != 0) continue;
        char* end = nullptr;
        // A name made of the prefix plus "1234" yields 1234; a name with no digits or with
        // trailing characters after them is skipped.
        const long pid = std::strtol(name.c_str() + kPrefix.size(), &end, 10);
        if (end == name.c_str() + kPrefix.size() || *end != '\0' || pid == getpid() || !processGone(pid)) continue;
        recover(folder, inFolder(folder, name));
    }
}

}  // namespace toolkit
