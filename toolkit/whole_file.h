// Replacing a file so that a reader sees the old contents or the new, never a part.
#pragma once

#include <string>

namespace toolkit {

// Writes `contents` into a hidden file beside `path` and renames it over `path`. Throws ToolError with the
// system's reason (strerror) when it cannot; `path` is then as it was and nothing is left beside it.
void replaceFileWhole(const std::string& path, const std::string& contents);

}  // namespace toolkit
