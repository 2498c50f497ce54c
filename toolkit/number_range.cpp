/*
 * Formats and range-checks numbers typed as text. numberText gives the shortest text that reads
 * back as the same double, and numberRangeProblem uses it to word an error, or returns empty when
 * the value fits.
 */
#include "toolkit/number_range.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace toolkit {

std::string numberText(double value) {
    char text[64];
    // Plain decimals for the numbers people type ("1000", not "1e+03"); an exponent only for the far ones.
    const bool plain = std::fabs(value) < 1e15 && (value == 0.0 || std::fabs(value) >= 1e-6);
    // Adds digits until strtod reads back the value: 0.45 fails at 0 and 1 digits and stops at 2.
    for (int digits = plain ? 0 : 1; digits <= (plain ? 22 : 17); ++digits) {
        std::snprintf(text, sizeof text, plain ? "%.*f" : "%.*g", digits, value);
        if (std::strtod(text, nullptr) == value) break;
    }
    return text;
}

std::string numberRangeProblem(const std::string& text, double low, double high, bool aboveLow) {
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (text.empty() || end != text.c_str() + text.size()) return "needs a number, not '" + text + "'";
    if (!std::isfinite(value)) return "needs a finite number, not " + text;
    // aboveLow excludes low itself, so with low 0 a value of 0 is refused; "5" against 0 .. 1
    // gives 5 is outside 0 .. 1.
    const bool tooLow = aboveLow ? value <= low : value < low;
    if (!tooLow && value <= high) return "";
    if (std::isinf(high))
        return "needs a number " + std::string(aboveLow ? "above " : "of at least ") + numberText(low) + ", not " +
               text;
    return text + " is outside " + numberText(low) + " .. " + numberText(high);
}

}  // namespace toolkit
