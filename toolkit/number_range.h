// Range checks for numbers given on a command line, with messages that print each bound as it was meant
// ("0 .. 1000", "more than 0"), not as a six-decimal float or the 309 digits of the largest double.
#pragma once

#include <string>

namespace toolkit {

// The shortest text that reads back as `value` ("0.25", "1e+300", "1.0000001").
std::string numberText(double value);

// Empty when `text` is a number from `low` to `high`; otherwise what is wrong with it. `aboveLow` makes
// `low` itself out of range too; a `high` of infinity leaves the number without an upper bound.
std::string numberRangeProblem(const std::string& text, double low, double high, bool aboveLow = false);

}  // namespace toolkit
