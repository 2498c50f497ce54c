// Parameters that change over a render: keyframe tracks (from --key or a look's [keys]) checked against the
// plug-in and evaluated per frame from the frame's time alone, so a render is the same on every run.
#pragma once

#include "toolkit/look_file.h"
#include "toolkit/parameter_settings.h"

#include <optional>
#include <string>
#include <vector>

namespace toolkit {

struct TrackKey {
    double seconds = 0.0;
    float value = 0.0f;
};

struct ParameterTrack {
    // Numbers glide from key to key; choices and switches hold each key's value until the next; events fire
    // once at each key's time.
    enum class Kind { Glide, Hold, Event };

    FFUInt32 index = 0;
    std::string name;
    Kind kind = Kind::Glide;
    Interpolation interpolation = Interpolation::Linear;
    bool isMenuChoice = false;
    std::vector<TrackKey> keys;  // at least one, strictly increasing times
};

// Checks a track's name and every key's value against the plug-in (names get the closest-name suggestions,
// choices go by name as in --param); throws toolkit::ToolError.
ParameterTrack resolveTrack(const LookTrack& track, const toolkit::ParameterTable& table);

// The value at `seconds`: the first key's before it, the last key's after it; between two keys a straight
// line (Linear), an ease in and out (Smooth) or the earlier key's value (Hold).
float trackValue(const ParameterTrack& track, double seconds);
// True when a key's time lies in (after, upTo]: an event fires on the first frame at or past its time.
bool trackFires(const ParameterTrack& track, double after, double upTo);

// The track as a look writes it: values as formatValue gives them (choices by name).
LookTrack lookTrack(const ParameterTrack& track, const ffglhost::ParameterRecord& parameter);

}  // namespace toolkit
