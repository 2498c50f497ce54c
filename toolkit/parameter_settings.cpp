/*
 * Turns --param text into ParameterSettings: splitAssignment cuts "NAME=VALUE",
 * ParameterTable::find locates the record, and resolve checks the value against the record's type
 * and range. resolveAssignments runs that over each assignment in order. Every failure throws a
 * ToolError worded for the user, and a mistyped name or choice comes with the nearest names from
 * closestNames, ranked by edit distance. number and parseNumber keep floats exact in both
 * directions, so a bound shown in a message is the bound compared.
 */
#include "toolkit/parameter_settings.h"

#include "toolkit/tool_error.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numeric>

namespace toolkit {
namespace {

std::string lower(std::string text) {
    // Through unsigned char, as std::tolower requires, so bytes above 127 never reach it as
    // negative values.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string trimmed(const std::string& text) {
    // Only spaces and tabs are trimmed; a text of nothing else gives an empty string.
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    const size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

size_t editDistance(const std::string& a, const std::string& b) {
    // Levenshtein distance kept in one row: row[j] is the distance from a's first i characters to
    // b's first j, and diagonal holds the previous row's value at j - 1. E.g. "scal" to "scale" is
    // 1.
    std::vector<size_t> row(b.size() + 1);
    std::iota(row.begin(), row.end(), size_t{0});
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t substitution = diagonal + (a[i - 1] == b[j - 1] ? 0 : 1);
            diagonal = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, substitution});
        }
    }
    return row[b.size()];
}

std::string quotedList(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "\"" : ", \"") + name + "\"";
    return text;
}

// The shortest text that reads back as the same float: "%g" alone would print 1.0000001 as 1 and then call
// it outside 0 .. 1.
std::string number(float value) {
    char text[32];
    // Nine significant digits always suffice for a float, so the loop ends by then; e.g.
    // 1.0000001f prints as "1" at 6 and 7 digits, which reads back as 1, so it goes on to
    // "1.0000001" at 8.
    for (int digits = 6; digits <= 9; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(value));
        if (std::strtof(text, nullptr) == value) break;
    }
    return text;
}

std::optional<float> parseNumber(const std::string& text) {
    const std::string value = trimmed(text);
    if (value.empty()) return std::nullopt;
    char* end = nullptr;
    // strtof also takes hexadecimal and "inf"; the finiteness test turns away infinities and NaN,
    // and trailing text such as "3.5x" fails the end check.
    const float parsed = std::strtof(value.c_str(), &end);
    // The whole text: a NUL inside it would end a C string early and leave the rest unread.
    if (end != value.c_str() + value.size() || !std::isfinite(parsed)) return std::nullopt;
    return parsed;
}

bool isColourComponent(FFUInt32 type) {
    return type == ffgl::kTypeHue || type == ffgl::kTypeSaturation || type == ffgl::kTypeBrightness ||
           type == ffgl::kTypeAlpha;
}

// "0 Custom, 1 Oil Smear, ...": each choice with the number that also picks it.
std::string numberedList(const ffglhost::ParameterRecord& parameter) {
    std::string text;
    for (size_t element = 0; element < parameter.elements.size(); ++element) {
        if (!text.empty()) text += ", ";
        // A choice without its own value is numbered by position, as in resolve's numeric lookup.
        text += number(parameter.elements[element].value.value_or(static_cast<float>(element))) + " \"" +
                parameter.elements[element].name + "\"";
    }
    return text;
}

}  // namespace

std::pair<std::string, std::string> splitAssignment(const std::string& assignment) {
    // Split at the first '=', so a value may itself contain '=': "Label=a=b" sets Label to "a=b".
    const size_t equals = assignment.find('=');
    if (equals == std::string::npos)
        throw ToolError("--param \"" + assignment + "\" needs the form NAME=VALUE, e.g. \"Flow Scale=3.5\"");
    const std::string name = trimmed(assignment.substr(0, equals));
    if (name.empty()) throw ToolError("--param \"" + assignment + "\" has no parameter name before '='");
    // The value may be empty after trimming; resolve decides whether that is accepted (a text
    // parameter takes it).
    return {name, trimmed(assignment.substr(equals + 1))};
}

std::vector<std::string> closestNames(const std::string& wanted, const std::vector<std::string>& candidates,
                                      size_t count) {
    const std::string key = lower(wanted);
    std::vector<std::pair<size_t, size_t>> ranked;  // distance, position
    for (size_t i = 0; i < candidates.size(); ++i) {
        const std::string candidate = lower(candidates[i]);
        size_t distance = editDistance(key, candidate);
        // A name that contains what was typed ("scale" in "Flow Scale") is a likelier meaning than an equally
        // distant stranger.
        if (!key.empty() && candidate.find(key) != std::string::npos) distance = std::min(distance, size_t{1});
        ranked.emplace_back(distance, i);
    }
    // Stable, so names at equal distance keep the plug-in's declaration order.
    std::stable_sort(ranked.begin(), ranked.end());
    std::vector<std::string> names;
    for (size_t i = 0; i < ranked.size() && names.size() < count; ++i) names.push_back(candidates[ranked[i].second]);
    return names;
}

ParameterTable::ParameterTable(std::vector<ffglhost::ParameterRecord> parameters)
    : parameters_(std::move(parameters)) {}

const ffglhost::ParameterRecord* ParameterTable::findOrNull(const std::string& name) const {
    // The exact pass runs first so that, of two names differing only in case, the one typed
    // exactly wins; otherwise the first case-insensitive match in declaration order is taken.
    for (const auto& parameter : parameters_)
        if (parameter.name == name) return &parameter;
    const std::string key = lower(name);
    for (const auto& parameter : parameters_)
        if (lower(parameter.name) == key) return &parameter;
    return nullptr;
}

const ffglhost::ParameterRecord& ParameterTable::find(const std::string& name) const {
    if (const ffglhost::ParameterRecord* parameter = findOrNull(name)) return *parameter;
    std::vector<std::string> names;
    for (const auto& parameter : parameters_) names.push_back(parameter.name);
    // A plug-in with no parameters gets its own message instead of an empty list of suggestions.
    if (names.empty()) throw ToolError("the plug-in has no parameter \"" + name + "\" (it has no parameters)");
    throw ToolError("the plug-in has no parameter \"" + name + "\"; closest: " +
                      quotedList(closestNames(name, names)) + " (see --list-params)");
}

const ffglhost::ParameterRecord* ParameterTable::spectrumParameter() const {
    for (const auto& parameter : parameters_)
        if (parameter.type == ffgl::kTypeBuffer && parameter.usage == ffgl::kUsageFFT) return &parameter;
    return nullptr;
}

ParameterSetting ParameterTable::resolve(const std::string& name, const std::string& valueText) const {
    const ffglhost::ParameterRecord& parameter = find(name);
    ParameterSetting setting;
    setting.index = parameter.index;
    setting.name = parameter.name;
    const FFUInt32 type = parameter.type.value_or(ffgl::kTypeStandard);
    const std::string quotedName = "\"" + parameter.name + "\"";

    // Text and file parameters take the value as given, unchecked, an empty one included.
    if (type == ffgl::kTypeText || type == ffgl::kTypeFile) {
        setting.isText = true;
        setting.text = valueText;
        return setting;
    }
    if (type == ffgl::kTypeBuffer)
        throw ToolError(quotedName + " is a buffer" +
                          std::string(parameter.usage == ffgl::kUsageFFT
                                          ? " the tool fills from the sound (--audio, --audio-gain)"
                                          : "") +
                          "; it cannot be set with --param");
    if (type == ffgl::kTypeOption) {
        std::vector<std::string> elementNames;
        for (const auto& element : parameter.elements) elementNames.push_back(element.name);
        // Stores the choice's value (its own, else its position), marks it as a menu choice and
        // returns a copy of setting.
        const auto choose = [&](size_t element) {
            setting.value = parameter.elements[element].value.value_or(static_cast<float>(element));
            setting.isMenuChoice = true;
            return setting;
        };
        // One rule, in this order: a choice's own name (ignoring case); else a number, which is the value the
        // host sends for a choice (its position, 0 first, as --list-params shows); else the start of exactly
        // one name ("high" for "High 1280"). So "1 Beat" is the choice of that name and "1" the second choice.
        for (size_t element = 0; element < parameter.elements.size(); ++element)
            if (lower(parameter.elements[element].name) == lower(valueText)) return choose(element);
        if (const std::optional<float> number = parseNumber(valueText)) {
            for (size_t element = 0; element < parameter.elements.size(); ++element)
                if (parameter.elements[element].value.value_or(static_cast<float>(element)) == *number)
                    return choose(element);
            // A number that matches no choice fails at once; it is never tried as a name prefix.
            throw ToolError(quotedName + " has no choice numbered " + valueText + " (choices: " +
                              numberedList(parameter) + ")");
        }
        std::optional<size_t> prefixMatch;
        size_t prefixMatches = 0;
        // An empty value is skipped because it is a prefix of every name; two or more prefix
        // matches fall through to the error.
        for (size_t element = 0; element < parameter.elements.size(); ++element)
            if (!valueText.empty() && lower(parameter.elements[element].name).rfind(lower(valueText), 0) == 0) {
                prefixMatch = element;
                ++prefixMatches;
            }
        if (prefixMatches == 1) return choose(*prefixMatch);
        throw ToolError(quotedName + " has no choice \"" + valueText + "\"; closest: " +
                          quotedList(closestNames(valueText, elementNames)) + " (choices: " +
                          quotedList(elementNames) + ")");
    }
    // Events take the same words as switches; anything else is an error.
    if (type == ffgl::kTypeBoolean || type == ffgl::kTypeEvent) {
        const std::string value = lower(valueText);
        if (value == "1" || value == "on" || value == "true" || value == "yes") {
            setting.value = 1.0f;
        } else if (value == "0" || value == "off" || value == "false" || value == "no") {
            setting.value = 0.0f;
        } else {
            throw ToolError(quotedName + " is a switch: give 1 or 0 (on/off), not \"" + valueText + "\"");
        }
        return setting;
    }

    const std::optional<float> value = parseNumber(valueText);
    if (!value) throw ToolError(quotedName + " needs a number, not \"" + valueText + "\"");
    float low = 0.0f;
    float high = 1.0f;
    // Colour components always use 0 .. 1, and so does any number that declared no range.
    if (!isColourComponent(type) && parameter.range) {
        low = parameter.range->min;
        high = parameter.range->max;
    }
    // Both bounds are inclusive: with a range 0 .. 10, "10" passes and "12" throws "value 12 for
    // "X" is outside its range 0 .. 10".
    if (*value < low || *value > high)
        throw ToolError("value " + number(*value) + " for " + quotedName + " is outside its range " + number(low) +
                          " .. " + number(high));
    setting.value = *value;
    return setting;
}

std::vector<ParameterSetting> resolveAssignments(const std::vector<std::string>& assignments,
                                                 const ParameterTable& table) {
    std::vector<ParameterSetting> settings;
    for (const std::string& assignment : assignments) {
        // Assignments resolve one by one, so the first bad one throws before later ones are looked
        // at and no partial list is returned.
        const auto [name, value] = splitAssignment(assignment);
        settings.push_back(table.resolve(name, value));
    }
    return settings;
}

}  // namespace toolkit
