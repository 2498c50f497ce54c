// Looks: a whole parameter set (and its keyframe tracks) as a small UTF-8 text file a person can read and
// edit, shared by every tool that drives the plug-in. A look names parameters and choices as the plug-in
// declares them, so it outlives parameter reordering and works with any FFGL plug-in.
//
//   # Morvanith look
//   Style = Oil Smear
//   Flow = 0.45
//   Beat Reveal = 4 Beats
//
//   [keys]
//   Flow = 0:0.2, 4:1
//   Reset = 2, 6.5
//
// One "Name = value" line per parameter, in the plug-in's order with the style first; values in the
// parameter's own units, choices by element name, switches "on"/"off", texts in double quotes; '#' starts a
// comment line. Under "[keys]" each line is a track: "TIME:VALUE" pairs by time in seconds ("smooth " before
// them eases between keys instead of a straight line), or bare times for an event.
#pragma once

#include "ffglhost/parameter_records.h"
#include "toolkit/parameter_settings.h"

#include <string>
#include <vector>

namespace toolkit {

// A value as written: text in the parameter's own terms, resolved against the plug-in only when applied.
struct LookValue {
    std::string name;
    std::string value;  // a text's own characters, without quotes or escapes
    bool quoted = false;  // written in double quotes: a text parameter's value
    int line = 0;         // where it was read, 0 when made in memory
};

enum class Interpolation { Linear, Smooth };

struct LookKeyframe {
    double seconds = 0.0;
    std::string value;  // empty for an event's firing time
};

struct LookTrack {
    std::string name;
    Interpolation interpolation = Interpolation::Linear;
    std::vector<LookKeyframe> keys;  // strictly increasing times
    int line = 0;
};

struct Look {
    std::vector<LookValue> values;
    std::vector<LookTrack> tracks;
};

// A parameter's current value as read back from an instance: `value` in the parameter's units, `text` for
// text and file parameters.
struct CurrentValue {
    float value = 0.0f;
    std::string text;
};

// The shortest text that reads back as exactly the same float ("0.45", "3", "1e-07").
std::string formatFloat(float value);
// Seconds for a key: the shortest text that reads back as the same double.
std::string formatSeconds(double seconds);

// A value as a look writes it: the choice's name, "on"/"off", a quoted text or a number. Empty for what a
// look does not hold (buffers, events: they have no lasting value).
std::string formatValue(const ffglhost::ParameterRecord& parameter, const CurrentValue& value);

// Reads each parameter's current value from an instance, index for index with `parameters`.
std::vector<CurrentValue> readCurrentValues(const ffglhost::PluginLibrary& plugin, FFInstanceID instance,
                                            const std::vector<ffglhost::ParameterRecord>& parameters);

// The look of an instance: every parameter a look holds, the style ("Style") first, the rest in the plug-in's
// order. `values` is index for index with `parameters`.
Look lookFromValues(const std::vector<ffglhost::ParameterRecord>& parameters,
                    const std::vector<CurrentValue>& values);

// "0:0.2, 4:1.0", "smooth 0:0.2, 4:1", "2, 6.5" (an event); throws toolkit::ToolError saying what is wrong.
LookTrack parseTrack(const std::string& name, const std::string& text);
// The track's keys as parseTrack reads them.
std::string formatTrack(const LookTrack& track);

// The file's text: `heading` (one comment line, without '#') first, then the values and the tracks.
std::string writeLook(const Look& look, const std::string& heading);
// Reads a look's text; `source` names it in errors ("look 'x.look' line 3: ..."). Checks the syntax only:
// names and values are checked against the plug-in by lookSettings.
Look parseLook(const std::string& text, const std::string& source);

// The file on disk. Saving writes a temporary file beside it and renames it, so a look is never half
// written; both throw toolkit::ToolError.
Look loadLookFile(const std::string& path);
void saveLookFile(const std::string& path, const Look& look, const std::string& heading);

// The look's values checked against the plug-in's parameters and ready to send, in the look's order. An
// unknown name or a bad value throws toolkit::ToolError naming the line and, for a name, the closest names.
std::vector<toolkit::ParameterSetting> lookSettings(const Look& look, const toolkit::ParameterTable& table,
                                                   const std::string& source);

}  // namespace toolkit
