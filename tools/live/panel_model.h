// The control panel as data: which control each parameter gets, in which group and order, read only from the
// plug-in's own metadata so that any FFGL plug-in gets a usable panel. The window draws this; nothing here
// needs GL or a window.
#pragma once

#include "ffglhost/parameter_records.h"

#include <optional>
#include <string>
#include <vector>

namespace live {

enum class ControlKind {
    Slider,      // a float in [minimum, maximum]
    Integer,     // a whole number in [minimum, maximum]
    Combo,       // one of `choices`
    Toggle,      // a boolean
    Button,      // an event: sends 1 when pressed
    Colour,      // hue, saturation, brightness and (optionally) alpha parameters driven together
    TextField,   // free text
    FileField,   // a path, with the plug-in's extensions as a hint
    BufferPlot,  // a buffer parameter (e.g. the audio spectrum), shown, not edited
};

struct Choice {
    std::string name;
    float value = 0.0f;
};

struct Control {
    ControlKind kind = ControlKind::Slider;
    std::string label;
    // The parameters it drives: one, or hue, saturation, brightness and alpha for a colour (alpha may be
    // missing, then the fourth entry repeats nothing and `hasAlpha` is false).
    std::vector<FFUInt32> indices;
    bool hasAlpha = false;
    float minimum = 0.0f;
    float maximum = 1.0f;
    // One per entry of `indices`, in parameter units.
    std::vector<float> defaults;
    std::string defaultText;
    std::vector<Choice> choices;
    FFUInt32 elementCount = 0;  // buffer parameters
    std::vector<std::string> fileExtensions;
};

struct ControlGroup {
    std::string name;  // "" for parameters the plug-in puts in no group
    std::vector<Control> controls;
};

// Groups in the order their first parameter appears, controls in parameter order within each. Parameters the
// plug-in declares hidden are left out. A hue parameter followed by saturation and brightness (and alpha)
// becomes one colour control named after the hue parameter; a stray colour component is a plain slider.
std::vector<ControlGroup> buildPanel(const std::vector<ffglhost::ParameterRecord>& parameters);

// The heading a group is shown under: its own name, or for the plug-in's ungrouped parameters "Sound" when all
// of them are buffer plots (the spectrum) and "Parameters" otherwise.
std::string groupHeading(const ControlGroup& group);

// Which side of a slider its value is written on: the side the grab is not on, so that the grab never hides it.
enum class ValueTextSide { Left, Right };
ValueTextSide valueTextSide(float value, float minimum, float maximum);

// The choice whose value is nearest `value` (a plug-in may hand back a value between choices); 0 when there
// are none.
size_t choiceIndex(const Control& control, float value);

// Colours: the picker works in 0-1 HSBA, the parameters in their own ranges (clamped to them).
float toUnit(float value, float minimum, float maximum);
float fromUnit(float unit, float minimum, float maximum);

}  // namespace live
