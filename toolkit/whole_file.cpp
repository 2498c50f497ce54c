/*
 * Replaces a file with one rename: the contents go into a hidden file in the same folder, named
 * after the target and this process's id, which is then renamed over the target. On any failure
 * the hidden file is removed and the system's reason is thrown.
 */
#include "toolkit/whole_file.h"

#include "toolkit/tool_error.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace toolkit {

void replaceFileWhole(const std::string& path, const std::string& contents) {
    // In the same folder, so that the rename cannot cross file systems.
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    // For "out/a.txt" in process 42 this is "out/.a.txt.partial-42"; with no slash the folder is
    // empty and the file sits in the current directory.
    const std::string temporary = folder + "." + path.substr(folder.size()) + ".partial-" + std::to_string(getpid());
    FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) throw ToolError(std::strerror(errno));
    const bool written = std::fwrite(contents.data(), 1, contents.size(), file) == contents.size();
    // errno is kept right after each step, before fclose or rename can change it, so the message
    // names the first step that failed.
    const int writeError = errno;
    const bool closed = std::fclose(file) == 0;
    const int closeError = errno;
    if (!written || !closed || std::rename(temporary.c_str(), path.c_str()) != 0) {
        const int error = !written ? writeError : !closed ? closeError : errno;
        std::remove(temporary.c_str());
        throw ToolError(std::strerror(error));
    }
}

}  // namespace toolkit
