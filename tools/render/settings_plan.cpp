/*
 * Turns the look file and the parameter options into settings and keyframe tracks, each resolved
 * against the plug-in's parameter table, which throws ToolError for a bad one. readLook reads the
 * look only when --look is given, and both planSettings and planTracks take its result. Settings
 * are gathered in a fixed order: the look's, then Style, Quality and FX Opacity, then each -p
 * assignment. Tracks start from the look's, and any --key replaces the track for the same
 * parameter, while two --key options for one parameter are refused.
 */
#include "settings_plan.h"

#include "toolkit/tool_error.h"

#include <cstdio>
#include <string>

namespace render {

using namespace toolkit;

std::optional<toolkit::Look> readLook(const RenderOptions& options) {
    if (options.look.empty()) return std::nullopt;
    return toolkit::loadLookFile(options.look);
}

std::vector<ParameterSetting> planSettings(const RenderOptions& options, const ParameterTable& table,
                                           const std::optional<toolkit::Look>& look) {
    std::vector<ParameterSetting> settings;
    if (look) settings = toolkit::lookSettings(*look, table, options.look);
    if (!options.style.empty()) settings.push_back(table.resolve("Style", options.style));
    if (!options.quality.empty()) settings.push_back(table.resolve("Quality", options.quality));
    if (options.opacity) {
        char value[32];
        // The opacity is passed as text with up to nine significant digits, so 0.25 becomes
        // "0.25".
        std::snprintf(value, sizeof value, "%.9g", static_cast<double>(*options.opacity));
        settings.push_back(table.resolve("FX Opacity", value));
    }
    // -p assignments come last, so they follow every other setting, in the order they were given.
    for (ParameterSetting& setting : resolveAssignments(options.parameters, table)) settings.push_back(std::move(setting));
    return settings;
}

std::vector<toolkit::ParameterTrack> planTracks(const RenderOptions& options, const ParameterTable& table,
                                                const std::optional<toolkit::Look>& look) {
    std::vector<toolkit::ParameterTrack> tracks;
    // Tracks are matched by parameter index, not by name, and a replaced track keeps the look
    // track's place in the list.
    const auto add = [&](toolkit::ParameterTrack track) {
        // A --key for a parameter the look keys already replaces the look's track.
        for (toolkit::ParameterTrack& existing : tracks)
            if (existing.index == track.index) {
                existing = std::move(track);
                return;
            }
        tracks.push_back(std::move(track));
    };
    if (look) {
        for (const toolkit::LookTrack& track : look->tracks) {
            try {
                add(toolkit::resolveTrack(track, table));
            } catch (const ToolError& error) {
                // Look errors are given again with the look's name and the track's line in it.
                throw ToolError("look '" + options.look + "' line " + std::to_string(track.line) + ": " +
                                  error.what());
            }
        }
    }
    std::vector<uint32_t> keyedByOption;
    for (const std::string& assignment : options.keys) {
        // The split is at the first '=', so "Flow=0:0.2, 4:1" gives the name "Flow" and the keys
        // "0:0.2, 4:1".
        const size_t equals = assignment.find('=');
        if (equals == std::string::npos)
            throw ToolError("--key \"" + assignment + "\" needs the form NAME=TIME:VALUE, ..., e.g. "
                              "\"Flow=0:0.2, 4:1\"");
        std::string name = assignment.substr(0, equals);
        // Blanks and tabs are trimmed from both ends, so " Flow " becomes "Flow", and a name made
        // only of blanks becomes empty.
        name.erase(0, name.find_first_not_of(" \t"));
        name.erase(name.find_last_not_of(" \t") + 1);
        toolkit::ParameterTrack track;
        try {
            track = toolkit::resolveTrack(toolkit::parseTrack(name, assignment.substr(equals + 1)), table);
        } catch (const ToolError& error) {
            throw ToolError("--key: " + std::string(error.what()));
        }
        // Two tracks for one parameter cannot both play, as in a look file.
        for (const uint32_t keyed : keyedByOption)
            if (keyed == track.index)
                throw ToolError("--key for \"" + track.name + "\" is given twice; give all its keys in one --key");
        keyedByOption.push_back(track.index);
        add(std::move(track));
    }
    // Look tracks keep their order, and tracks for parameters the look does not key follow them in
    // --key order.
    return tracks;
}

}  // namespace render
