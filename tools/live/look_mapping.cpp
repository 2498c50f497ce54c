/*
 * Turns look files and start-up options into parameter settings for a running plug-in, and builds
 * the look a session saves. planSettings splits settings into menu choices sent at once and the
 * rest, held back one frame. planLookFile loads a file, checks its values and tracks against the
 * plug-in's parameter table, and plans them. lookToSave keeps the tracks of a file it is about to
 * overwrite.
 */
#include "tools/live/look_mapping.h"

#include "toolkit/tool_error.h"

#include <sys/stat.h>

namespace live {

SettingsPlan planSettings(const std::vector<toolkit::ParameterSetting>& settings) {
    SettingsPlan plan;
    bool anyChoice = false;
    // This first pass is needed because whether anything is held back depends on all the settings,
    // not only on those seen so far.
    for (const toolkit::ParameterSetting& setting : settings) anyChoice = anyChoice || setting.isMenuChoice;
    for (const toolkit::ParameterSetting& setting : settings) {
        // Without a choice nothing can overwrite the values: they all go at once.
        if (setting.isMenuChoice || !anyChoice)
            plan.now.push_back(setting);
        else
            plan.afterNextFrame.push_back(setting);
    }
    return plan;
}

toolkit::Look lookOfValues(const std::vector<ffglhost::ParameterRecord>& parameters,
                           const std::function<float(FFUInt32)>& value,
                           const std::function<std::string(FFUInt32)>& text) {
    std::vector<toolkit::CurrentValue> values;
    values.reserve(parameters.size());
    for (const ffglhost::ParameterRecord& record : parameters) {
        toolkit::CurrentValue current;
        // Text parameters are read through `text` and buffers not at all; a record with no type is
        // read as a number.
        if (record.type && ffglhost::isTextType(*record.type))
            current.text = text(record.index);
        else if (record.type != ffgl::kTypeBuffer)
            current.value = value(record.index);
        values.push_back(current);
    }
    return toolkit::lookFromValues(parameters, values);
}

SettingsPlan planLookFile(const std::string& path, const toolkit::ParameterTable& table) {
    const toolkit::Look look = toolkit::loadLookFile(path);
    SettingsPlan plan = planSettings(toolkit::lookSettings(look, table, path));
    for (const toolkit::LookTrack& track : look.tracks) {
        try {
            plan.tracks.push_back(toolkit::resolveTrack(track, table));
        } catch (const toolkit::ToolError& error) {
            // Rethrown with the file's path and the track's line, so the message points into the
            // file.
            throw toolkit::ToolError("look '" + path + "' line " + std::to_string(track.line) + ": " + error.what());
        }
    }
    return plan;
}

toolkit::Look lookToSave(toolkit::Look sessionValues, const std::string& path) {
    struct stat status {};
    // When stat fails, as for a file that does not exist yet, the session's values are saved as
    // they are, with no tracks.
    if (stat(path.c_str(), &status) != 0) return sessionValues;
    try {
        // Only the tracks come from the existing file; its values are replaced by the session's.
        sessionValues.tracks = toolkit::loadLookFile(path).tracks;
    } catch (const toolkit::ToolError& error) {
        throw toolkit::ToolError("'" + path + "' is kept: it does not read as a look (" + error.what() + ")");
    }
    return sessionValues;
}

std::vector<toolkit::ParameterSetting> startSettings(const std::string& style, const std::vector<std::string>& assignments,
                                                    const toolkit::ParameterTable& table) {
    std::vector<toolkit::ParameterSetting> settings;
    // An empty --style adds no setting; otherwise the style comes first in the list, ahead of
    // every -p assignment.
    if (!style.empty()) settings.push_back(table.resolve("Style", style));
    for (toolkit::ParameterSetting& setting : toolkit::resolveAssignments(assignments, table))
        settings.push_back(std::move(setting));
    return settings;
}

}  // namespace live
