#include "tools/live/panel_placement.h"

#include <algorithm>

namespace live {

PanelPoint panelPositionInside(PanelPoint at, PanelPoint size, PanelPoint display) {
    const auto inside = [](float position, float extent, float room) {
        return std::max(0.0f, std::min(position, room - extent));
    };
    return {inside(at.x, size.x, display.x), inside(at.y, size.y, display.y)};
}

float panelHeightFollowing(float height, float oldDisplay, float newDisplay) {
    // Dear ImGui sizes in whole pixels; within one of the display is as tall as it.
    return height >= oldDisplay - 1.0f ? newDisplay : height;
}

}  // namespace live
