#include "file_checks.h"

#include "toolkit/staged_outputs.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>

namespace render {
namespace {

// The absolute, resolved form of a path whose last part may not exist yet, so that "out.mp4", "./out.mp4"
// and "/here/out.mp4" compare equal.
std::string canonical(const std::string& path) {
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved)) return resolved;
    const size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (realpath(toolkit::folderOf(path).c_str(), resolved)) return std::string(resolved) + "/" + name;
    return path;
}

}  // namespace

std::string quoted(const std::string& path) { return "'" + path + "'"; }

bool isFolder(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool exists(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0;
}

bool sameFile(const std::string& a, const std::string& b) {
    struct stat first {}, second {};
    if (stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0)
        return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
    return canonical(a) == canonical(b);
}

}  // namespace render
