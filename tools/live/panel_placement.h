// Where the panel goes when the window changes size. Dear ImGui keeps only a sliver of a window on a display
// that shrinks below it (a window made 1×1 moves the panel to about -18, -18) and leaves it there when the
// display grows again; the panel is moved back inside the window instead.
#pragma once

namespace live {

struct PanelPoint {
    float x = 0.0f;
    float y = 0.0f;
};

// The position nearest `at` that keeps a panel of `size` inside a display of `display`, as far as it fits
// (its top left corner first: the title bar and the first controls).
PanelPoint panelPositionInside(PanelPoint at, PanelPoint size, PanelPoint display);

// The panel's height on a display that changed from `oldDisplay` to `newDisplay` pixels tall: a panel as tall as
// the old display (as it starts) stays as tall as the display, so that fullscreen shows all of its controls;
// one the user made shorter keeps its height.
float panelHeightFollowing(float height, float oldDisplay, float newDisplay);

}  // namespace live
