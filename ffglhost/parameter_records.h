// Everything a host learns about each parameter before it builds its controls, gathered into plain records.
#pragma once

#include "ffglhost/plugin_library.h"

#include <optional>
#include <string>
#include <vector>

namespace ffglhost {

struct ParameterElement {
    std::string name;  // empty when the plug-in gives no name
    std::optional<float> value;
};

struct ParameterRecord {
    FFUInt32 index = 0;
    std::string name;
    std::optional<FFUInt32> type;
    std::optional<FFUInt32> usage;
    std::optional<float> defaultFloat;       // every type but text and file
    std::optional<std::string> defaultText;  // text and file
    std::optional<RangeStruct> range;        // only when ranges were asked for
    std::optional<std::string> group;        // "" for an ungrouped parameter
    std::optional<FFUInt32> elementCount;
    std::vector<ParameterElement> elements;  // option parameters only
    std::optional<FFUInt32> visibility;
    std::string displayName;                  // what the instance asks to be shown instead of `name`; "" for none
    std::vector<std::string> fileExtensions;  // file parameters only
};

// A plug-in may take the first range query as the sign that the host exchanges values in parameter units, so
// reading the ranges is a choice.
enum class RangeQuery { Ask, Skip };

// The prototype's answers for parameters 0 .. N-1; empty when the plug-in does not answer the count.
std::vector<ParameterRecord> readParameters(const PluginLibrary& plugin, RangeQuery ranges = RangeQuery::Ask);

bool isTextType(FFUInt32 type);

// The label a host shows: the instance's display name when it gave one, the declared name otherwise.
const std::string& labelOf(const ParameterRecord& record);

// How many parameters from `first` on make up one colour (hue, saturation, brightness and maybe alpha; or red,
// green, blue and maybe alpha): 1 for any other parameter. A plug-in reports a change to the whole colour on its
// first parameter only.
size_t colourRunLength(const std::vector<ParameterRecord>& records, size_t first);

}  // namespace ffglhost
