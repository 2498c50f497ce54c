/*
 * Turns a plug-in's identity and its parameter records into two aligned text tables. Each
 * parameter becomes one eight-column row. A "?" marks a value absent from the record, and "-"
 * marks an empty field or one that does not apply.
 */
#include "ffglhost/ffgl_info_report.h"

#include "ffglhost/aligned_table.h"
#include "ffglhost/ffgl_names.h"

#include <algorithm>
#include <cstdio>

namespace ffglhost {

namespace {

std::string number(float value) {
    char text[32];
    // %g keeps at most six significant digits and drops trailing zeros: 1.0 prints as 1, 0.25 as
    // 0.25.
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}

std::string joined(const std::vector<std::string>& parts, const char* separator) {
    std::string text;
    for (const std::string& part : parts) text += (text.empty() ? "" : separator) + part;
    return text;
}

std::string defaultColumn(const ParameterRecord& parameter) {
    // A text default takes precedence over a float default; quoting makes an empty text show as ""
    // rather than a blank cell.
    if (parameter.defaultText) return "\"" + *parameter.defaultText + "\"";
    if (parameter.defaultFloat) return number(*parameter.defaultFloat);
    return "-";
}

std::string rangeColumn(const ParameterRecord& parameter) {
    // A range recorded for a text-kind type is still shown as "-".
    const bool textual = parameter.type && ffglhost::isTextType(*parameter.type);
    if (!parameter.range || textual) return "-";
    return number(parameter.range->min) + " .. " + number(parameter.range->max);
}

std::string elementsColumn(const ParameterRecord& parameter) {
    // A record with no type falls back to kFail for the comparisons below.
    const FFUInt32 type = parameter.type.value_or(ffgl::kFail);
    if (type == ffgl::kTypeOption) {
        std::vector<std::string> names;
        for (size_t element = 0; element < parameter.elements.size(); ++element) {
            const auto& [name, value] = parameter.elements[element];
            // An option sends its element's value, which need not be its position.
            const bool valueIsPosition = value && *value == static_cast<float>(element);
            names.push_back(valueIsPosition ? name : name + "=" + (value ? number(*value) : "?"));
        }
        return std::to_string(names.size()) + ": " + joined(names, ", ");
    }
    if (type == ffgl::kTypeBuffer) {
        const std::string count = parameter.elementCount ? std::to_string(*parameter.elementCount) : "?";
        const std::string usage = parameter.usage ? ffglhost::parameterUsageName(*parameter.usage) : "?";
        return count + ", usage " + usage;
    }
    if (type == ffgl::kTypeFile) return "extensions: " + joined(parameter.fileExtensions, ", ");
    return "";
}

std::string visibleColumn(const ParameterRecord& parameter) {
    if (!parameter.visibility) return "?";
    // Any nonzero visibility reads as "yes".
    return *parameter.visibility == 0 ? "hidden" : "yes";
}

std::vector<std::string> rowFor(const ParameterRecord& parameter) {
    // A group absent from the record shows "?", while a present but empty group shows "-".
    const std::string group = parameter.group ? *parameter.group : "?";
    return {std::to_string(parameter.index),
            parameter.name,
            parameter.type ? ffglhost::parameterTypeName(*parameter.type) : "?",
            group.empty() ? "-" : group,
            defaultColumn(parameter),
            rangeColumn(parameter),
            visibleColumn(parameter),
            elementsColumn(parameter)};
}

}  // namespace

std::string formatIdentity(const std::string& path, const ffglhost::PluginIdentity& identity,
                           size_t parameterCount) {
    // Major 2 and minor 1 print as "2.1".
    const auto version = [](FFUInt32 major, FFUInt32 minor) {
        return std::to_string(major) + "." + std::to_string(minor);
    };
    std::vector<std::vector<std::string>> rows = {
        {"File:", path},
        {"ID:", identity.id},
        {"Name:", identity.name},
        {"Type:", ffglhost::pluginTypeName(identity.type)},
        {"API version:", version(identity.apiMajor, identity.apiMinor)},
    };
    // Without extended information, the version, description and about rows become a single
    // placeholder row.
    if (identity.hasExtendedInfo) {
        rows.push_back({"Plug-in version:", version(identity.versionMajor, identity.versionMinor)});
        rows.push_back({"Description:", identity.description});
        rows.push_back({"About:", identity.about});
    } else {
        rows.push_back({"Plug-in version:", "(no extended information)"});
    }
    rows.push_back({"Parameters:", std::to_string(parameterCount)});
    return alignedTable(rows);
}

std::string formatParameterTable(const std::vector<ParameterRecord>& parameters) {
    std::vector<std::vector<std::string>> rows = {
        {"Index", "Name", "Type", "Group", "Default", "Range", "Visible", "Elements"}};
    for (const ParameterRecord& parameter : parameters) rows.push_back(rowFor(parameter));
    return alignedTable(rows);
}

}  // namespace ffglhost
