// Output that appears whole or not at all: written under a temporary name beside its final one and renamed
// when complete; the temporary file is removed when the render fails or is interrupted.
#pragma once

#include <string>

namespace render {

class OutputFile {
public:
    explicit OutputFile(std::string finalPath);
    ~OutputFile();  // removes the temporary file unless committed
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    const std::string& temporaryPath() const { return temporary_; }
    const std::string& finalPath() const { return final_; }
    // Renames the temporary file to the final name; throws RenderError when it cannot.
    void commit();

private:
    std::string final_;
    std::string temporary_;
    bool committed_ = false;
};

// Throws RenderError unless the folder that would hold `path` exists and is writable.
void checkWritableFolder(const std::string& path);

}  // namespace render
