/*
 * Reads every parameter the plug-in declares into ParameterRecords by querying the library one
 * index at a time, and provides helpers that the driver and panels share: whether a type holds
 * text, which label to show, and how many consecutive parameters form one colour. readParameters
 * asks for the count first and returns no records when that fails.
 */
#include "ffglhost/parameter_records.h"

namespace ffglhost {

bool isTextType(FFUInt32 type) { return type == ffgl::kTypeText || type == ffgl::kTypeFile; }

const std::string& labelOf(const ParameterRecord& record) {
    // An empty displayName means none was given, so the declared name is shown.
    return record.displayName.empty() ? record.name : record.displayName;
}

size_t colourRunLength(const std::vector<ParameterRecord>& records, size_t first) {
    // Both runs end in alpha, which is the optional fourth part.
    static const FFUInt32 kRuns[2][4] = {
        {ffgl::kTypeHue, ffgl::kTypeSaturation, ffgl::kTypeBrightness, ffgl::kTypeAlpha},
        {ffgl::kTypeRed, ffgl::kTypeGreen, ffgl::kTypeBlue, ffgl::kTypeAlpha}};
    for (const auto& run : kRuns) {
        size_t length = 0;
        // Matches types position by position from `first`: hue, saturation, brightness, then a
        // float gives 3; hue, saturation, then a float gives 2, which is too short, so the result
        // is 1.
        while (length < 4 && first + length < records.size() && records[first + length].type == run[length])
            ++length;
        // Three parts make a colour; a lone hue or red is an ordinary parameter.
        if (length >= 3) return length;
    }
    return 1;
}

namespace {

ParameterRecord readParameter(const PluginLibrary& plugin, FFUInt32 index, RangeQuery ranges) {
    ParameterRecord record;
    record.index = index;
    record.name = plugin.parameterName(index).value_or("");
    record.type = plugin.parameterType(index);
    record.usage = plugin.parameterUsage(index);
    // Text and file parameters take a string default, all others a float default; a record whose
    // type is unknown takes the float path.
    if (record.type && isTextType(*record.type))
        record.defaultText = plugin.parameterDefaultText(index);
    else
        record.defaultFloat = plugin.parameterDefaultFloat(index);
    // With Skip, range stays empty and no range query is made from here.
    if (ranges == RangeQuery::Ask) record.range = plugin.parameterRange(index);
    record.group = plugin.parameterGroup(index);
    record.elementCount = plugin.numParameterElements(index);
    // Buffers hold thousands of unnamed bins; only option lists are worth reading element by element.
    if (record.type == ffgl::kTypeOption && record.elementCount) {
        for (FFUInt32 element = 0; element < *record.elementCount; ++element) {
            record.elements.push_back({plugin.parameterElementName(index, element).value_or(""),
                                       plugin.parameterElementValue(index, element)});
        }
    }
    record.visibility = plugin.parameterVisibility(index);
    if (record.type == ffgl::kTypeFile) {
        FFUInt32 count = plugin.numFileExtensions(index);
        // A count answered as kFail reads as no extensions instead of looping up to kFail.
        if (count == ffgl::kFail) count = 0;
        for (FFUInt32 extension = 0; extension < count; ++extension)
            record.fileExtensions.push_back(plugin.fileExtension(index, extension).value_or(""));
    }
    return record;
}

}  // namespace

std::vector<ParameterRecord> readParameters(const PluginLibrary& plugin, RangeQuery ranges) {
    std::vector<ParameterRecord> records;
    const std::optional<FFUInt32> count = plugin.numParameters();
    // With no count, no parameters are guessed.
    if (!count) return records;
    records.reserve(*count);
    for (FFUInt32 index = 0; index < *count; ++index) records.push_back(readParameter(plugin, index, ranges));
    return records;
}

}  // namespace ffglhost
