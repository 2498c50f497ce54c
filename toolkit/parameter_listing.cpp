/*
 * Turns a loaded plug-in's parameter records into the --list-params output, as an aligned table or
 * as JSON. Each record's type goes through typeOf, defaults through formatValue and ranges through
 * rangeText. Colour components show 0 .. 1 whatever range they declare, the same bounds
 * ParameterTable::resolve checks them against. listParameters only loads the plug-in and picks one
 * of the two formats.
 */
#include "toolkit/parameter_listing.h"

#include "ffglhost/aligned_table.h"
#include "ffglhost/ffgl_names.h"
#include "ffglhost/ffgl_info_report.h"
#include "toolkit/look_file.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace toolkit {
namespace {

using ffglhost::ParameterRecord;

// A record whose type is unset is treated as kTypeStandard here and in every branch below.
FFUInt32 typeOf(const ParameterRecord& parameter) { return parameter.type.value_or(ffgl::kTypeStandard); }

bool isColour(FFUInt32 type) {
    return type == ffgl::kTypeHue || type == ffgl::kTypeSaturation || type == ffgl::kTypeBrightness ||
           type == ffgl::kTypeAlpha;
}

// The default as --param and a look take it: a choice's name, on/off, a number, a quoted text.
std::string defaultText(const ParameterRecord& parameter) {
    const FFUInt32 type = typeOf(parameter);
    // Buffers and events have no value a user could give as a default, so they show "-"; a missing
    // default float or text counts as 0 or empty.
    if (type == ffgl::kTypeBuffer || type == ffgl::kTypeEvent) return "-";
    toolkit::CurrentValue value;
    value.value = parameter.defaultFloat.value_or(0.0f);
    value.text = parameter.defaultText.value_or("");
    return toolkit::formatValue(parameter, value);
}

std::vector<std::string> choiceNames(const ParameterRecord& parameter) {
    std::vector<std::string> names;
    for (const ffglhost::ParameterElement& element : parameter.elements) names.push_back(element.name);
    return names;
}

std::string rangeText(const ParameterRecord& parameter) {
    const FFUInt32 type = typeOf(parameter);
    if (type == ffgl::kTypeOption) {
        std::string text;
        for (size_t i = 0; i < parameter.elements.size(); ++i) {
            // A choice without its own value is numbered by its position, so such choices read "0
            // Low, 1 High".
            const float value = parameter.elements[i].value.value_or(static_cast<float>(i));
            text += (text.empty() ? "" : ", ") + toolkit::formatFloat(value) + " " + parameter.elements[i].name;
        }
        return text;
    }
    if (type == ffgl::kTypeBoolean) return "on, off";
    if (type == ffgl::kTypeEvent) return "fires with 1";
    // E.g. a 512-element FFT buffer reads "512 values, filled from the sound"; an unknown count
    // shows 0.
    if (type == ffgl::kTypeBuffer)
        return std::to_string(parameter.elementCount.value_or(0)) + " values" +
               (parameter.usage == ffgl::kUsageFFT ? ", filled from the sound" : "");
    if (ffglhost::isTextType(type)) return "text";
    if (isColour(type)) return "0 .. 1";
    // A numeric parameter that declared no range shows "-".
    if (!parameter.range) return "-";
    return toolkit::formatFloat(parameter.range->min) + " .. " + toolkit::formatFloat(parameter.range->max);
}

}  // namespace

std::string parameterListText(const LoadedPlugin& plugin) {
    const std::vector<ParameterRecord>& records = plugin.parameters.records();
    std::vector<std::vector<std::string>> rows = {{"Name", "Type", "Group", "Default", "Values"}};
    for (const ParameterRecord& parameter : records) {
        // An unset group and an empty one both show as "-" in the table.
        const std::string group = parameter.group.value_or("");
        rows.push_back({parameter.name, ffglhost::parameterTypeName(typeOf(parameter)), group.empty() ? "-" : group,
                        defaultText(parameter), rangeText(parameter)});
    }
    return ffglhost::formatIdentity(plugin.source, plugin.identity, records.size()) + "\n" +
           ffglhost::alignedTable(rows) +
           "\nChoices go by name (or by the number before it); switches take on/off or 1/0.\n";
}

std::string parameterListJson(const LoadedPlugin& plugin) {
    nlohmann::json list = nlohmann::json::array();
    for (const ParameterRecord& parameter : plugin.parameters.records()) {
        const FFUInt32 type = typeOf(parameter);
        nlohmann::json entry = {{"index", parameter.index},
                                {"name", parameter.name},
                                {"type", ffglhost::parameterTypeName(type)},
                                {"group", parameter.group.value_or("")}};
        // Each type carries only the keys that mean something for it: an event gets nothing beyond
        // index, name, type and group.
        if (type == ffgl::kTypeOption) {
            entry["default"] = defaultText(parameter);
            entry["choices"] = choiceNames(parameter);
        } else if (type == ffgl::kTypeBoolean) {
            // Switches become JSON booleans, on from 0.5 up: a default of 0.7 lists as true.
            entry["default"] = parameter.defaultFloat.value_or(0.0f) >= 0.5f;
        } else if (ffglhost::isTextType(type)) {
            entry["default"] = parameter.defaultText.value_or("");
        } else if (type == ffgl::kTypeBuffer) {
            entry["size"] = parameter.elementCount.value_or(0);
            entry["audio"] = parameter.usage == ffgl::kUsageFFT;
        } else if (type != ffgl::kTypeEvent) {
            entry["default"] = parameter.defaultFloat.value_or(0.0f);
            const bool colour = isColour(type);
            // Colour components, and numbers without a declared range, report 0 .. 1, the range
            // resolve enforces for them.
            entry["min"] = colour || !parameter.range ? 0.0f : parameter.range->min;
            entry["max"] = colour || !parameter.range ? 1.0f : parameter.range->max;
        }
        list.push_back(entry);
    }
    const nlohmann::json document = {{"plugin",
                                      {{"name", plugin.identity.name},
                                       {"id", plugin.identity.id},
                                       {"source", plugin.source}}},
                                     {"parameters", list}};
    // Indented by two spaces and ending in a newline, like the text listing.
    return document.dump(2) + "\n";
}

std::string listParameters(const std::string& path, const std::string& program, const BuiltInPlugin& builtIn,
                           bool json) {
    // The plug-in lives only for the listing; the unique_ptr destroys it when this returns.
    const std::unique_ptr<LoadedPlugin> plugin = loadPlugin(path, program, builtIn);
    return json ? parameterListJson(*plugin) : parameterListText(*plugin);
}

}  // namespace toolkit
