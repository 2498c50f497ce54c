// Questions the render's checks ask of the paths on its command line, before anything is written.
#pragma once

#include <string>

namespace render {

// 'path', as messages name files.
std::string quoted(const std::string& path);
bool isFolder(const std::string& path);
bool exists(const std::string& path);
// The same file by identity when both exist, else by their resolved paths, so that "out.mp4", "./out.mp4"
// and "/here/out.mp4" are one.
bool sameFile(const std::string& a, const std::string& b);

}  // namespace render
