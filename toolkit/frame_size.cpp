/*
 * Checks and parses "WIDTHxHEIGHT" text against SizeLimits. side() judges one part and returns
 * either its value or a message; widthByHeightProblem reports the width's message before the
 * height's, and parseWidthByHeight runs that check first, then parses both parts again for their
 * values.
 */
#include "toolkit/frame_size.h"

#include <algorithm>
#include <cctype>

namespace toolkit {
namespace {

// One side of a size: its value, or what is wrong with it.
std::pair<int, std::string> side(const std::string& part, const char* name, SizeLimits limits) {
    const std::string largest = std::to_string(limits.largest), smallest = std::to_string(limits.smallest);
    if (part.empty()) return {0, std::string("no ") + name};
    if (!std::all_of(part.begin(), part.end(), [](unsigned char c) { return std::isdigit(c); }))
        return {0, std::string(name) + " '" + part + "' is not a whole number"};
    // More digits than the largest size has could overflow std::stoi before the range check.
    const size_t firstDigit = std::min(part.find_first_not_of('0'), part.size());
    // With largest 8192 (four digits), "99999" has five and is refused here, before stoi.
    if (part.size() - firstDigit > largest.size()) return {0, std::string(name) + " " + part + " is more than " + largest};
    const int value = std::stoi(part);
    if (value < limits.smallest) return {0, std::string(name) + " " + part + " is less than " + smallest};
    if (value > limits.largest) return {0, std::string(name) + " " + part + " is more than " + largest};
    // Range is checked before oddness, so an odd out-of-range value gets the range message.
    if (limits.even && value % 2) return {0, std::string(name) + " " + part + " is odd"};
    return {value, ""};
}

}  // namespace

std::optional<std::string> widthByHeightProblem(const std::string& text, SizeLimits limits) {
    // The first x splits, so "640x480x2" leaves HEIGHT "480x2", not a whole number.
    const size_t x = text.find_first_of("xX");
    if (x == std::string::npos) return "no 'x' between WIDTH and HEIGHT";
    for (const std::string& problem :
         {side(text.substr(0, x), "WIDTH", limits).second, side(text.substr(x + 1), "HEIGHT", limits).second})
        if (!problem.empty()) return problem;
    return std::nullopt;
}

std::optional<std::pair<int, int>> parseWidthByHeight(const std::string& text, SizeLimits limits) {
    // Any problem gives nullopt, so both side() calls below always succeed.
    if (widthByHeightProblem(text, limits)) return std::nullopt;
    const size_t x = text.find_first_of("xX");
    return std::make_pair(side(text.substr(0, x), "WIDTH", limits).first,
                          side(text.substr(x + 1), "HEIGHT", limits).first);
}

}  // namespace toolkit
