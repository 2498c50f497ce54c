/*
 * Turns the plug-in's parameter records into panel controls. buildPanel walks the records in order
 * and skips hidden ones. At a hue parameter it tries colourAt, and otherwise makes one control
 * with singleControl. It then advances by the number of records the control took. Each control
 * goes into the group named by its first record, and a group is created the first time its name
 * comes up. The other functions are helpers for the view: group headings, the side a slider's text
 * goes on, matching a value to a combo choice, and mapping colour ranges to and from 0–1.
 */
#include "tools/live/panel_model.h"

#include <algorithm>
#include <cmath>

namespace live {
namespace {

constexpr FFUInt32 kHidden = 0;

// A record with no visibility at all counts as shown.
bool isHidden(const ffglhost::ParameterRecord& record) { return record.visibility && *record.visibility == kHidden; }

// A record with no type is treated as standard, which the switch in singleControl turns into a
// slider.
FFUInt32 typeOf(const ffglhost::ParameterRecord& record) { return record.type.value_or(ffgl::kTypeStandard); }

void setRange(Control& control, const ffglhost::ParameterRecord& record) {
    // A missing range, or one whose maximum is not above its minimum, keeps Control's default of 0
    // to 1.
    if (record.range && record.range->max > record.range->min) {
        control.minimum = record.range->min;
        control.maximum = record.range->max;
    }
}

Control singleControl(const ffglhost::ParameterRecord& record) {
    Control control;
    control.label = ffglhost::labelOf(record);
    control.indices = {record.index};
    control.defaults = {record.defaultFloat.value_or(0.0f)};
    setRange(control, record);
    switch (typeOf(record)) {
    case ffgl::kTypeBoolean: control.kind = ControlKind::Toggle; break;
    case ffgl::kTypeEvent: control.kind = ControlKind::Button; break;
    case ffgl::kTypeInteger: control.kind = ControlKind::Integer; break;
    case ffgl::kTypeOption:
        control.kind = ControlKind::Combo;
        for (size_t element = 0; element < record.elements.size(); ++element) {
            const ffglhost::ParameterElement& e = record.elements[element];
            // An element with no name is labelled by its position, and one with no value takes its
            // position as the value: the third such element reads "2" and has value 2.
            control.choices.push_back({e.name.empty() ? std::to_string(element) : e.name,
                                       e.value.value_or(static_cast<float>(element))});
        }
        break;
    case ffgl::kTypeBuffer:
        control.kind = ControlKind::BufferPlot;
        control.elementCount = record.elementCount.value_or(0);
        break;
    case ffgl::kTypeText:
        control.kind = ControlKind::TextField;
        control.defaultText = record.defaultText.value_or("");
        // Text and file controls keep their default in defaultText; with defaults empty, a reset
        // sets no number for them.
        control.defaults.clear();
        break;
    case ffgl::kTypeFile:
        control.kind = ControlKind::FileField;
        control.defaultText = record.defaultText.value_or("");
        control.fileExtensions = record.fileExtensions;
        control.defaults.clear();
        break;
    default: control.kind = ControlKind::Slider; break;
    }
    return control;
}

// A colour starts at a hue parameter and takes the saturation, brightness and alpha that follow it directly.
std::optional<Control> colourAt(const std::vector<ffglhost::ParameterRecord>& parameters, size_t first,
                                size_t& taken) {
    const FFUInt32 sequence[] = {ffgl::kTypeHue, ffgl::kTypeSaturation, ffgl::kTypeBrightness, ffgl::kTypeAlpha};
    size_t count = 0;
    // The run stops at the first record that breaks the hue, saturation, brightness, alpha order,
    // leaves the hue's group or is hidden, or at the end of the list.
    while (count < 4 && first + count < parameters.size() && typeOf(parameters[first + count]) == sequence[count] &&
           parameters[first + count].group == parameters[first].group && !isHidden(parameters[first + count]))
        ++count;
    // Hue and saturation alone are no colour; buildPanel then makes the hue a plain slider, and
    // `taken` stays 1.
    if (count < 3) return std::nullopt;
    Control control;
    control.kind = ControlKind::Colour;
    control.label = ffglhost::labelOf(parameters[first]);
    control.hasAlpha = count == 4;
    // Only the hue parameter's range is kept; the view scales only the hue through it and reads
    // the other parts as 0–1.
    setRange(control, parameters[first]);
    for (size_t part = 0; part < count; ++part) {
        control.indices.push_back(parameters[first + part].index);
        // A missing default makes the alpha opaque and the other parts 0.
        control.defaults.push_back(parameters[first + part].defaultFloat.value_or(part == 3 ? 1.0f : 0.0f));
    }
    taken = count;
    return control;
}

}  // namespace

std::vector<ControlGroup> buildPanel(const std::vector<ffglhost::ParameterRecord>& parameters) {
    std::vector<ControlGroup> groups;
    // A linear search keeps groups in the order they first appear. The returned reference is used
    // at once, before any later push_back can move the vector.
    const auto groupFor = [&](const std::string& name) -> ControlGroup& {
        for (ControlGroup& group : groups)
            if (group.name == name) return group;
        groups.push_back({name, {}});
        return groups.back();
    };
    for (size_t i = 0; i < parameters.size();) {
        const ffglhost::ParameterRecord& record = parameters[i];
        if (isHidden(record)) {
            ++i;
            continue;
        }
        size_t taken = 1;
        std::optional<Control> control;
        if (typeOf(record) == ffgl::kTypeHue) control = colourAt(parameters, i, taken);
        if (!control) control = singleControl(record);
        // Records in no group share the group named "".
        groupFor(record.group.value_or("")).controls.push_back(std::move(*control));
        // A colour made of records 4 to 7 took 4, so the walk resumes at record 8.
        i += taken;
    }
    return groups;
}

std::string groupHeading(const ControlGroup& group) {
    if (!group.name.empty()) return group.name;
    // An empty ungrouped group reads "Parameters", because all_of would be true for it.
    const bool allPlots = !group.controls.empty() &&
                          std::all_of(group.controls.begin(), group.controls.end(),
                                      [](const Control& control) { return control.kind == ControlKind::BufferPlot; });
    return allPlots ? "Sound" : "Parameters";
}

ValueTextSide valueTextSide(float value, float minimum, float maximum) {
    // In a 0–10 range, a value of 5 maps to 0.5, so the text goes on the left; 4.9 puts it on the
    // right.
    return toUnit(value, minimum, maximum) >= 0.5f ? ValueTextSide::Left : ValueTextSide::Right;
}

size_t choiceIndex(const Control& control, float value) {
    size_t best = 0;
    // Only a strictly nearer value replaces the best, so a tie keeps the earlier choice.
    for (size_t i = 1; i < control.choices.size(); ++i)
        if (std::fabs(control.choices[i].value - value) < std::fabs(control.choices[best].value - value)) best = i;
    return best;
}

float toUnit(float value, float minimum, float maximum) {
    // A range with no width, or a reversed one, maps every value to 0 rather than dividing by zero
    // or a negative width.
    if (!(maximum > minimum)) return 0.0f;
    return std::clamp((value - minimum) / (maximum - minimum), 0.0f, 1.0f);
}

float fromUnit(float unit, float minimum, float maximum) {
    return minimum + std::clamp(unit, 0.0f, 1.0f) * (maximum - minimum);
}

}  // namespace live
