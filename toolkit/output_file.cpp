/*
 * Lets a render write its output under a temporary path beside the target and move it into place
 * only on success: the constructor derives the path, commit renames it, and the destructor deletes
 * it unless commit succeeded. checkWritableFolder tests the target folder first, so a bad path
 * fails before any rendering.
 */
#include "toolkit/output_file.h"

#include "toolkit/render_error.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace render {
namespace {

// The folder as stat expects it: "clip.png" gives "." and "/clip.png" gives "/".
std::string folderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

OutputFile::OutputFile(std::string finalPath) : final_(std::move(finalPath)) {
    const size_t slash = final_.find_last_of('/');
    // The folder keeps its slash: "out/clip.png" in process 4242 gives
    // "out/.clip.png.partial-4242".
    const std::string folder = slash == std::string::npos ? "" : final_.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? final_ : final_.substr(slash + 1);
    // Hidden, and marked with the process, so that two renders to one folder never share a temporary file.
    temporary_ = folder + "." + name + ".partial-" + std::to_string(getpid());
}

OutputFile::~OutputFile() {
    if (!committed_) std::remove(temporary_.c_str());
}

void OutputFile::commit() {
    if (std::rename(temporary_.c_str(), final_.c_str()) != 0)
        throw RenderError("cannot write '" + final_ + "': " + std::strerror(errno));
    committed_ = true;
}

void checkWritableFolder(const std::string& path) {
    const std::string folder = folderOf(path);
    struct stat status {};
    if (stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
        throw RenderError("cannot write '" + path + "': folder '" + folder + "' does not exist");
    if (access(folder.c_str(), W_OK) != 0)
        throw RenderError("cannot write '" + path + "': folder '" + folder + "' is not writable");
}

}  // namespace render
