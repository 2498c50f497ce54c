// The ImGui controls for a panel model: one collapsing section per group, one widget per control, values read
// from and written to the live plug-in host. Drawing only; what each parameter gets is decided in panel_model.
#pragma once

#include "tools/live/live_controller.h"
#include "tools/live/parameter_mirror.h"
#include "tools/live/live_state.h"
#include "tools/live/panel_model.h"

#include <map>
#include <string>
#include <vector>

namespace live {

class PanelView {
public:
    explicit PanelView(std::vector<ControlGroup> groups) : groups_(std::move(groups)) {}

    // Draws the controls into the current ImGui window with the values `host` reads back, adding where each one
    // went to `places` (combo choices as "LABEL/CHOICE" while the combo is open). What the user changes goes
    // through the controller's parameter setters, as a key or a remote's would.
    void draw(const ParameterMirror& host, LiveController& controller, std::vector<WidgetPlace>& places);

private:
    void drawControl(const ParameterMirror& host, LiveController& controller, const Control& control, int id,
                     std::vector<WidgetPlace>& places);

    // A slider for a float or whole-number control: see panel_view.cpp.
    WidgetPlace drawSlider(const ParameterMirror& host, LiveController& controller, const Control& control);

    std::vector<ControlGroup> groups_;
    std::map<FFUInt32, float> typed_;  // numbers typed into a slider (Ctrl+click), sent on Enter
    std::map<FFUInt32, std::string> editing_;  // text fields being typed into, by parameter
};

}  // namespace live
