// The user's --param NAME=VALUE, --style, --quality and --opacity, matched against the parameters the plug-in
// declares and checked against their types and ranges before any frame is rendered.
#pragma once

#include "ffglhost/parameter_records.h"

#include <optional>
#include <string>
#include <vector>

namespace toolkit {

// A value ready to send: a float in the parameter's own units (the host has asked for the ranges, so the
// plug-in expects units), or a text for text and file parameters.
struct ParameterSetting {
    FFUInt32 index = 0;
    std::string name;
    bool isText = false;
    float value = 0.0f;
    std::string text;
    // Option choices are sent the way a user picks from a menu: after the first frame. A plug-in may act on
    // the change rather than the value (Morvanith loads a style's preset when "Style" changes, and keeps the
    // values a host restores before its first frame).
    bool isMenuChoice = false;
};

// "NAME=VALUE" split at the first '='; throws ToolError when there is none or the name is empty.
std::pair<std::string, std::string> splitAssignment(const std::string& assignment);

// Up to `count` names from `candidates` nearest to `wanted` (edit distance, ignoring case), nearest first.
std::vector<std::string> closestNames(const std::string& wanted, const std::vector<std::string>& candidates,
                                      size_t count = 3);

class ParameterTable {
public:
    explicit ParameterTable(std::vector<ffglhost::ParameterRecord> parameters);

    const std::vector<ffglhost::ParameterRecord>& records() const { return parameters_; }
    // By exact name, else by name ignoring case; throws ToolError naming the closest names.
    const ffglhost::ParameterRecord& find(const std::string& name) const;
    const ffglhost::ParameterRecord* findOrNull(const std::string& name) const;
    // The buffer parameter a host fills with its audio spectrum, if the plug-in has one.
    const ffglhost::ParameterRecord* spectrumParameter() const;

    // Checks `valueText` against the parameter's type and range; throws ToolError saying what is wrong.
    ParameterSetting resolve(const std::string& name, const std::string& valueText) const;

private:
    std::vector<ffglhost::ParameterRecord> parameters_;
};

// Each --param "NAME=VALUE" in order, resolved against `table`; throws ToolError for the first bad one.
std::vector<ParameterSetting> resolveAssignments(const std::vector<std::string>& assignments,
                                                 const ParameterTable& table);

}  // namespace toolkit
