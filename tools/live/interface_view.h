// What the window draws over the picture with Dear ImGui: the panel (the session's own controls, then the
// plug-in's) and the overlay (figures, the take in progress, notices). Everything it changes goes through the
// controller; it keeps only where the panel is.
#pragma once

#include "tools/live/live_controller.h"
#include "tools/live/parameter_mirror.h"
#include "tools/live/live_state.h"
#include "tools/live/panel_placement.h"
#include "tools/live/panel_view.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace live {

// The figures the overlay shows.
struct OverlayFigures {
    int width = 0, height = 0;  // the plug-in's picture
    double fps = 0.0;           // the window's frames
    double effectFps = 0.0;     // the plug-in's frames
    double pluginMs = 0.0;
    bool countingCalls = false;
    double glCalls = 0.0;
    std::string stateWarning;  // GL state the plug-in left changed; empty when none
    bool frameFailed = false;
};

class InterfaceView {
public:
    InterfaceView(std::string pluginName, const ParameterMirror& host);

    // Builds the plug-in's controls again when it renamed, hid or showed a parameter or changed an option list.
    void followMetadata(const ParameterMirror& host);
    // Between the window's beginInterface and endInterface.
    void draw(const ParameterMirror& host, LiveController& controller, const OverlayFigures& figures);
    // Where each control was drawn last, for scripts that point at them.
    const std::vector<WidgetPlace>& places() const { return places_; }

private:
    void drawPanel(const ParameterMirror& host, LiveController& controller);
    // The looks folder: each look a line that recalls it and a button beside it that fades to it.
    void drawLooks(LiveController& controller, const std::function<void(const char*)>& place);
    void drawOverlay(const ParameterMirror& host, LiveController& controller, const OverlayFigures& figures);

    std::string pluginName_;
    std::unique_ptr<PanelView> panel_;
    uint64_t panelGeneration_ = 0;
    std::vector<WidgetPlace> places_;
    // The panel's place last frame and the display it was on: a display of another size moves it back in.
    PanelPoint panelAt_, panelSize_, panelDisplay_;
};

}  // namespace live
