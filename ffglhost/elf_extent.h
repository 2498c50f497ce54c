// Whether a shared object holds every byte its ELF headers point at. dlopen maps a file by those headers, and
// touching a mapped page past the end of a cut-short file raises SIGBUS inside the loader: a host checks first.
#pragma once

#include <optional>
#include <string>

namespace ffglhost {

// Empty when `path` is no ELF file at all (the loader will say why) or holds everything its program and
// section headers promise; otherwise the one-line reason, e.g. "the file is cut short: its ELF headers reach
// 1234567 bytes, it holds 61440".
std::optional<std::string> elfShortfall(const std::string& path);

}  // namespace ffglhost
