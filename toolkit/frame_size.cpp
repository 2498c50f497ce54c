#include "toolkit/frame_size.h"

#include <algorithm>
#include <cctype>

namespace toolkit {

std::optional<std::pair<int, int>> parseWidthByHeight(const std::string& text, SizeLimits limits) {
    const size_t x = text.find_first_of("xX");
    if (x == std::string::npos) return std::nullopt;
    // More digits than the largest size has could overflow std::stoi before the range check.
    const size_t mostDigits = std::to_string(limits.largest).size();
    const auto side = [&](const std::string& part) -> std::optional<int> {
        if (part.empty() || part.size() > mostDigits ||
            !std::all_of(part.begin(), part.end(), [](unsigned char c) { return std::isdigit(c); }))
            return std::nullopt;
        const int value = std::stoi(part);
        if (value < limits.smallest || value > limits.largest || (limits.even && value % 2)) return std::nullopt;
        return value;
    };
    const std::optional<int> width = side(text.substr(0, x));
    const std::optional<int> height = side(text.substr(x + 1));
    if (!width || !height) return std::nullopt;
    return std::make_pair(*width, *height);
}

}  // namespace toolkit
