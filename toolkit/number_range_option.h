// CLI11 checks made from numberRangeProblem, for the tools' options: CLI11's own print their bounds with six
// decimals and the largest double in full.
#pragma once

#include "toolkit/number_range.h"

#include <CLI/CLI.hpp>

#include <limits>

namespace toolkit {

inline CLI::Validator numberFromTo(double low, double high) {
    return CLI::Validator([=](std::string& text) { return numberRangeProblem(text, low, high); },
                          "NUMBER in [" + numberText(low) + " .. " + numberText(high) + "]");
}

inline CLI::Validator numberAtLeast(double low) {
    return CLI::Validator(
        [=](std::string& text) { return numberRangeProblem(text, low, std::numeric_limits<double>::infinity()); },
        "NUMBER >= " + numberText(low));
}

inline CLI::Validator numberAbove(double low) {
    return CLI::Validator(
        [=](std::string& text) {
            return numberRangeProblem(text, low, std::numeric_limits<double>::infinity(), true);
        },
        "NUMBER > " + numberText(low));
}

}  // namespace toolkit
