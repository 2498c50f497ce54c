// The files one run writes, put in place together or not at all. Each is written under its own name in a
// hidden staging folder beside its destination (same file system, so putting it in place is a rename); a run
// that fails or is interrupted removes the staging folders and leaves every file the user had as it was.
#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace toolkit {

class StagedOutputs {
public:
    StagedOutputs() = default;
    ~StagedOutputs();  // discard() unless committed
    StagedOutputs(const StagedOutputs&) = delete;
    StagedOutputs& operator=(const StagedOutputs&) = delete;

    // Makes the missing folders on the way to `finalPath`; those made are removed again unless the run
    // commits. Throws ToolError.
    void makeFolders(const std::string& finalPath);
    // The path to write `finalPath`'s contents to. Throws ToolError when the staging folder cannot be made.
    std::string stage(const std::string& finalPath);
    // Forgets the file staged last for `finalPath` and removes it: a write into it that failed half way.
    void drop(const std::string& finalPath);
    // Moves every staged file to its destination. All or none: when one cannot be moved, those moved already
    // go back and the files they replaced are restored. Throws ToolError.
    void commit();
    // Removes what was staged and the folders made for it.
    void discard();

    size_t size() const { return files_.size(); }

private:
    struct File {
        std::string staged;
        std::string final;
    };
    std::string stagingFolderFor(const std::string& folder);

    std::mutex mutex_;
    std::vector<File> files_;
    std::vector<std::string> stagingFolders_;
    std::vector<std::string> madeFolders_;
    bool committed_ = false;
};

// The folder that holds `path` ("." for a bare name).
std::string folderOf(const std::string& path);

}  // namespace toolkit
