/*
 * Draws the panel model with Dear ImGui every frame. draw walks the groups and gives each control
 * a running integer ID, so that controls with equal labels stay distinct widgets. drawControl
 * picks one widget per control kind, reads values from the ParameterMirror and sends changes
 * through the LiveController. Every control drawn reports its screen frame in `places`. Two maps
 * keep state between frames: typed_ holds a number typed into a slider until Enter or until the
 * typing is abandoned, and editing_ holds each text field's contents by parameter.
 */
#include "tools/live/panel_view.h"

#include "toolkit/audio_spectrum.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace live {
namespace {

// The control's own frame: its label, to the right of it, is left out.
WidgetPlace lastItem(const std::string& name) {
    const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
    // For most widgets the item rectangle includes the label, so its width is capped at the width
    // ImGui gives the widget's frame.
    const float width = std::min(max.x - min.x, ImGui::CalcItemWidth());
    return {name, static_cast<int>(min.x), static_cast<int>(min.y), static_cast<int>(width),
            static_cast<int>(max.y - min.y)};
}

// A double-click on the control restores its defaults.
bool resetRequested() { return ImGui::IsItemHovered() && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left); }

void reset(LiveController& controller, const Control& control) {
    // The loop stops at the shorter list, so a text or file control, which has no numeric
    // defaults, only gets its default text back.
    for (size_t i = 0; i < control.indices.size() && i < control.defaults.size(); ++i)
        controller.setParameter(control.indices[i], control.defaults[i]);
    if (control.kind == ControlKind::TextField || control.kind == ControlKind::FileField)
        controller.setParameterText(control.indices[0], control.defaultText);
}

// Spectra have thousands of bins, most of them high frequencies: the plot shows the lowest quarter, averaged into
// a few bars.
std::vector<float> plotBars(const std::vector<float>& spectrum) {
    // With 4096 bins, 1024 are used, 16 per bar, and bar b averages bins 16b to 16b+15. With fewer
    // than 256 bins every bar stays 0. Bins beyond 64 × per are left out.
    constexpr size_t kBars = 64;
    std::vector<float> bars(kBars, 0.0f);
    const size_t used = spectrum.size() / 4;
    if (used < kBars) return bars;
    const size_t per = used / kBars;
    for (size_t bar = 0; bar < kBars; ++bar) {
        float sum = 0.0f;
        for (size_t k = 0; k < per; ++k) sum += spectrum[bar * per + k];
        bars[bar] = sum / static_cast<float>(per);
    }
    return bars;
}

}  // namespace

void PanelView::draw(const ParameterMirror& host, LiveController& controller, std::vector<WidgetPlace>& places) {
    int id = 0;
    for (const ControlGroup& group : groups_) {
        const std::string title = groupHeading(group);
        if (!ImGui::CollapsingHeader(title.c_str(), ImGuiTreeNodeFlags_DefaultOpen)) {
            // A collapsed section still uses up its controls' IDs, so the controls after it keep
            // the same IDs whether it is open or not.
            id += static_cast<int>(group.controls.size());
            continue;
        }
        for (const Control& control : group.controls) drawControl(host, controller, control, id++, places);
    }
}

void PanelView::drawControl(const ParameterMirror& host, LiveController& controller, const Control& control, int id,
                            std::vector<WidgetPlace>& places) {
    ImGui::PushID(id);
    // buildPanel gives every control at least one index, and the first is the parameter this
    // control reads.
    const FFUInt32 index = control.indices.front();
    const char* label = control.label.c_str();
    switch (control.kind) {
    case ControlKind::Slider:
    case ControlKind::Integer:
        // The slider pushes its own place and reports its own touch, so it pops the ID and returns
        // before the shared tail below.
        places.push_back(drawSlider(host, controller, control));
        ImGui::PopID();
        return;
    case ControlKind::Combo: {
        const size_t current = choiceIndex(control, host.value(index));
        const char* shown = control.choices.empty() ? "" : control.choices[current].name.c_str();
        if (ImGui::BeginCombo(label, shown)) {
            for (size_t i = 0; i < control.choices.size(); ++i) {
                if (ImGui::Selectable(control.choices[i].name.c_str(), i == current)) {
                    // Picking the current choice still counts as taking hold of the control, but
                    // only a different choice sends a value.
                    controller.touchedOnPanel("param/" + host.records()[index].name);
                    if (i != current) controller.setParameter(index, control.choices[i].value);
                }
                // Choice places are recorded only while the combo is open, as the header says.
                places.push_back(lastItem(control.label + "/" + control.choices[i].name));
            }
            ImGui::EndCombo();
        }
        if (resetRequested()) reset(controller, control);
        break;
    }
    case ControlKind::Toggle: {
        // Any value of 0.5 or above shows as on; a click sends exactly 1 or 0.
        bool on = host.value(index) >= 0.5f;
        if (ImGui::Checkbox(label, &on)) controller.setParameter(index, on ? 1.0f : 0.0f);
        break;
    }
    case ControlKind::Button:
        // A press sends 1; nothing here sends the value back to 0.
        if (ImGui::Button(label)) controller.setParameter(index, 1.0f);
        break;
    case ControlKind::Colour: {
        // Alpha starts opaque for a colour with no alpha parameter; ColorEdit3 reads only the
        // first three entries.
        float hsba[4] = {0, 0, 0, 1};
        for (size_t part = 0; part < control.indices.size(); ++part) {
            const bool hue = part == 0;
            // Only the hue has a range of its own: with a hue range of 0–360, a value of 90 shows
            // as 0.25. The other parts are clamped to 0–1.
            hsba[part] = hue ? toUnit(host.value(control.indices[part]), control.minimum, control.maximum)
                             : std::clamp(host.value(control.indices[part]), 0.0f, 1.0f);
        }
        ImGuiColorEditFlags flags = ImGuiColorEditFlags_InputHSV | ImGuiColorEditFlags_DisplayHSV |
                                    ImGuiColorEditFlags_Float;
        const bool changed = control.hasAlpha ? ImGui::ColorEdit4(label, hsba, flags | ImGuiColorEditFlags_AlphaBar)
                                              : ImGui::ColorEdit3(label, hsba, flags);
        if (changed) {
            // Any edit sends every part of the colour, not only the one that moved.
            for (size_t part = 0; part < control.indices.size(); ++part)
                controller.setParameter(control.indices[part],
                              part == 0 ? fromUnit(hsba[0], control.minimum, control.maximum) : hsba[part]);
        }
        if (resetRequested()) reset(controller, control);
        break;
    }
    case ControlKind::TextField:
    case ControlKind::FileField: {
        // try_emplace seeds a field from the plug-in's text only the first time; after that, the
        // stored string is reused each frame.
        std::string& text = editing_.try_emplace(index, host.text(index)).first->second;
        char buffer[1024];
        // Text longer than 1023 bytes is cut short in the field.
        std::strncpy(buffer, text.c_str(), sizeof buffer - 1);
        buffer[sizeof buffer - 1] = '\0';
        // The text is sent on Enter; until then the field keeps what is typed, and otherwise follows the plug-in.
        if (ImGui::InputText(label, buffer, sizeof buffer, ImGuiInputTextFlags_EnterReturnsTrue))
            controller.setParameterText(index, buffer);
        // While the field has focus it keeps what was typed; otherwise it is replaced by the
        // plug-in's text every frame.
        text = ImGui::IsItemActive() ? std::string(buffer) : host.text(index);
        if (control.kind == ControlKind::FileField && !control.fileExtensions.empty() && ImGui::IsItemHovered()) {
            std::string hint;
            for (const std::string& extension : control.fileExtensions) hint += (hint.empty() ? "" : ", ") + extension;
            ImGui::SetTooltip("%s", hint.c_str());
        }
        break;
    }
    case ControlKind::BufferPlot: {
        const std::vector<float> bars = plotBars(host.lastSpectrum());
        ImGui::PlotHistogram(label, bars.data(), static_cast<int>(bars.size()), 0, nullptr, 0.0f, 0.25f,
                             ImVec2(0, 48));
        break;
    }
    }
    // What MIDI learn maps: the control the user last took hold of, whether or not its value changed yet.
    if (ImGui::IsItemActivated() && index < host.records().size())
        controller.touchedOnPanel("param/" + host.records()[index].name);
    // Recorded after the switch, so the place is that of the control's own widget.
    places.push_back(lastItem(control.label));
    ImGui::PopID();
}

// A slider changes its value only when dragged past Dear ImGui's drag threshold, so that a stray click leaves
// it alone; Ctrl+click opens the number for typing, sent on Enter (Escape or a click elsewhere drops it). Its
// own text is drawn transparent and the value written on the side away from the grab; the label is drawn
// beside it as the other controls have theirs.
WidgetPlace PanelView::drawSlider(const ParameterMirror& host, LiveController& controller, const Control& control) {
    const FFUInt32 index = control.indices.front();
    const bool whole = control.kind == ControlKind::Integer;
    const ImGuiID id = ImGui::GetID("##value");
    // Read before the slider is drawn, because drawing it can start or end Ctrl+click typing in
    // this same frame.
    const bool wasTyping = ImGui::TempInputIsActive(id);
    float value = host.value(index);
    // Rounded half away from zero: 2.5 gives 3, and -2.5 gives -3.
    int wholeValue = static_cast<int>(value + (value >= 0 ? 0.5f : -0.5f));
    // Typed numbers are clamped to the range, as a drag's are.
    const ImGuiSliderFlags flags = ImGuiSliderFlags_AlwaysClamp;
    // The slider's own text is hidden except while typing, when the digits being entered must
    // show.
    if (!wasTyping) ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(0, 0, 0, 0));
    const bool changed = whole ? ImGui::SliderInt("##value", &wholeValue, static_cast<int>(control.minimum),
                                                  static_cast<int>(control.maximum), "%d", flags)
                               : ImGui::SliderFloat("##value", &value, control.minimum, control.maximum, "%.6g",
                                                    flags);
    if (!wasTyping) ImGui::PopStyleColor();
    // A slider taken hold of is what MIDI learn maps, as any other control.
    if (ImGui::IsItemActivated() && index < host.records().size())
        controller.touchedOnPanel("param/" + host.records()[index].name);
    const float chosen = whole ? static_cast<float>(wholeValue) : value;
    const bool typing = ImGui::TempInputIsActive(id);
    // A typed change is held until Enter, and a dragged one is sent at once. A change from a click
    // without a drag is sent nowhere, so the next frame reads the plug-in's value back.
    if (changed && typing) {
        typed_[index] = chosen;
    } else if (changed && ImGui::IsMouseDragging(ImGuiMouseButton_Left)) {
        controller.setParameter(index, chosen);
    }
    // Typing ended this frame: Enter still being down means it was confirmed, and any other way
    // out drops the number. The held value is erased in both cases.
    if (wasTyping && !typing) {
        const auto typed = typed_.find(index);
        const bool enter = ImGui::IsKeyDown(ImGui::GetKeyIndex(ImGuiKey_Enter)) ||
                           ImGui::IsKeyDown(ImGui::GetKeyIndex(ImGuiKey_KeyPadEnter));
        if (typed != typed_.end() && enter) controller.setParameter(index, typed->second);
        if (typed != typed_.end()) typed_.erase(typed);
    }
    // Taken before the label is drawn, so the place covers the slider alone.
    const WidgetPlace place = lastItem(control.label);
    if (resetRequested()) reset(controller, control);
    if (!typing) {
        const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
        const ImVec2 padding = ImGui::GetStyle().FramePadding;
        // A float shows the plug-in's display text when it gives one, and three decimals
        // otherwise. A whole number always shows the rounded value.
        std::string text = host.display(index);
        if (whole || text.empty()) {
            char number[32];
            if (whole)
                std::snprintf(number, sizeof number, "%d", wholeValue);
            else
                std::snprintf(number, sizeof number, "%.3f", static_cast<double>(host.value(index)));
            text = number;
        }
        // The side follows the plug-in's value, the same value the text shows.
        const bool left = valueTextSide(host.value(index), control.minimum, control.maximum) == ValueTextSide::Left;
        const ImRect frame(min, max);
        // The text is clipped to the frame inside its padding, centred vertically, and aligned
        // left or right.
        ImGui::RenderTextClipped(ImVec2(min.x + padding.x, min.y), ImVec2(max.x - padding.x, max.y), text.c_str(),
                                 nullptr, nullptr, ImVec2(left ? 0.0f : 1.0f, 0.5f), &frame);
    }
    // The label goes after the slider, at ImGui's inner spacing, where the other widgets draw
    // their own labels.
    ImGui::SameLine(0.0f, ImGui::GetStyle().ItemInnerSpacing.x);
    ImGui::TextUnformatted(control.label.c_str());
    return place;
}

}  // namespace live
