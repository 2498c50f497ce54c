/*
 * Turns a look's keyframe tracks into numeric tracks checked against the plug-in's parameters and
 * evaluates them by time alone. resolveTrack comes first. trackValue and trackFires then read only
 * its output, and lookTrack writes a resolved track back into a look's text form through
 * formatValue.
 */
#include "toolkit/automation.h"

#include "toolkit/tool_error.h"

namespace toolkit {

ParameterTrack resolveTrack(const LookTrack& track, const toolkit::ParameterTable& table) {
    const ffglhost::ParameterRecord& parameter = table.find(track.name);
    // A parameter without a type counts as a standard number.
    const FFUInt32 type = parameter.type.value_or(ffgl::kTypeStandard);
    const std::string quotedName = "\"" + parameter.name + "\"";
    if (ffglhost::isTextType(type)) throw toolkit::ToolError(quotedName + " is a text; it cannot have keys");
    if (track.keys.empty()) throw toolkit::ToolError(quotedName + " has a track without keys");
    ParameterTrack resolved;
    resolved.index = parameter.index;
    resolved.name = parameter.name;
    resolved.interpolation = track.interpolation;
    // Every other type keeps the default Glide.
    if (type == ffgl::kTypeEvent)
        resolved.kind = ParameterTrack::Kind::Event;
    else if (type == ffgl::kTypeOption || type == ffgl::kTypeBoolean)
        resolved.kind = ParameterTrack::Kind::Hold;
    for (const LookKeyframe& key : track.keys) {
        // Only event keys may omit a value; they then resolve the text "1".
        if (key.value.empty() && resolved.kind != ParameterTrack::Kind::Event)
            throw toolkit::ToolError("key at " + formatSeconds(key.seconds) + " s for " + quotedName +
                                      " has no value; give TIME:VALUE");
        const toolkit::ParameterSetting setting = table.resolve(parameter.name, key.value.empty() ? "1" : key.value);
        // Each key's setting overwrites this flag, so the last key's setting is the one that
        // stands.
        resolved.isMenuChoice = setting.isMenuChoice;
        // Keys are appended in the order given; nothing is sorted here.
        resolved.keys.push_back({key.seconds, setting.value});
    }
    return resolved;
}

float trackValue(const ParameterTrack& track, double seconds) {
    const std::vector<TrackKey>& keys = track.keys;
    if (keys.empty()) return 0.0f;
    // These two ends also cover a single-key track, which returns its one value everywhere.
    if (seconds <= keys.front().seconds) return keys.front().value;
    if (seconds >= keys.back().seconds) return keys.back().value;
    size_t next = 1;
    while (keys[next].seconds < seconds) ++next;
    const TrackKey& a = keys[next - 1];
    const TrackKey& b = keys[next];
    // For Hold and Event, with keys at 1 s and 2 s, 1.5 s gives the earlier key's value.
    if (track.kind != ParameterTrack::Kind::Glide) return seconds >= b.seconds ? b.value : a.value;
    double t = (seconds - a.seconds) / (b.seconds - a.seconds);
    // Smoothstep: t = 0.25 becomes 0.15625, and 0 and 1 stay fixed.
    if (track.interpolation == Interpolation::Smooth) t = t * t * (3.0 - 2.0 * t);
    // With 0 at 1 s and 10 at 3 s, 2 s gives t = 0.5 and the value 5 when Linear.
    return static_cast<float>(a.value + (static_cast<double>(b.value) - a.value) * t);
}

bool trackFires(const ParameterTrack& track, double after, double upTo) {
    for (const TrackKey& key : track.keys)
        if (key.seconds > after && key.seconds <= upTo) return true;
    return false;
}

LookTrack lookTrack(const ParameterTrack& track, const ffglhost::ParameterRecord& parameter) {
    LookTrack written;
    written.name = parameter.name;
    written.interpolation = track.interpolation;
    for (const TrackKey& key : track.keys) {
        LookKeyframe keyframe;
        keyframe.seconds = key.seconds;
        // Event keys are written with no value, matching resolveTrack's acceptance of empty event
        // values.
        if (track.kind != ParameterTrack::Kind::Event) keyframe.value = formatValue(parameter, {key.value, ""});
        written.keys.push_back(keyframe);
    }
    return written;
}

}  // namespace toolkit
