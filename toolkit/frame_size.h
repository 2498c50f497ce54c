// "WIDTHxHEIGHT" as the tools' --size and --window take it.
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace toolkit {

struct SizeLimits {
    int smallest;
    int largest;
    bool even;  // for sizes an encoder takes as they are
};

// What is wrong with `text` as a size within `limits` ("WIDTH 99999 is more than 8192"); nullopt when nothing.
std::optional<std::string> widthByHeightProblem(const std::string& text, SizeLimits limits);

// Width and height, or nullopt unless both are whole numbers within `limits` ("x" or "X" between them).
std::optional<std::pair<int, int>> parseWidthByHeight(const std::string& text, SizeLimits limits);

}  // namespace toolkit
