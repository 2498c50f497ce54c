// Looks in a live session: the session's values as a look (the same file morvanith-render reads), and a look's
// settings split the way they must reach a running plug-in: choices first, as a user picks from a menu, and the
// rest after the plug-in's next frame, so that a style's preset cannot overwrite the look's own values.
#pragma once

#include "toolkit/automation.h"
#include "toolkit/look_file.h"
#include "toolkit/parameter_settings.h"

#include <functional>
#include <string>
#include <vector>

namespace live {

struct SettingsPlan {
    std::vector<toolkit::ParameterSetting> now;
    std::vector<toolkit::ParameterSetting> afterNextFrame;
    std::vector<toolkit::ParameterTrack> tracks;  // a look file's keyframe tracks, checked against the plug-in
};

// The look to save into `path`: the session's values, with the tracks the file already holds, which a live
// session plays but does not change. Throws toolkit::ToolError when `path` holds something that is not a
// look, which saving would destroy.
toolkit::Look lookToSave(toolkit::Look sessionValues, const std::string& path);

SettingsPlan planSettings(const std::vector<toolkit::ParameterSetting>& settings);

// The look of the values a host holds (read back from the plug-in): `value` and `text` by parameter index.
toolkit::Look lookOfValues(const std::vector<ffglhost::ParameterRecord>& parameters,
                           const std::function<float(FFUInt32)>& value,
                           const std::function<std::string(FFUInt32)>& text);

// Checks a look file (its values and its tracks) against the plug-in and plans its settings; throws
// toolkit::ToolError.
SettingsPlan planLookFile(const std::string& path, const toolkit::ParameterTable& table);

// The start-up settings: --style as a choice of "Style", then each -p NAME=VALUE; throws toolkit::ToolError.
std::vector<toolkit::ParameterSetting> startSettings(const std::string& style, const std::vector<std::string>& assignments,
                                                    const toolkit::ParameterTable& table);

}  // namespace live
