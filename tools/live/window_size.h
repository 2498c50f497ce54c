// How big the session's window opens: the picture's size, a small picture scaled up to leave the panel room
// beside it, and never beyond the screen.
#pragma once

namespace live {

struct WindowSize {
    int width = 0;
    int height = 0;
    bool operator==(const WindowSize& other) const { return width == other.width && height == other.height; }
};

// A picture smaller than 1280x800 scaled up, shape kept, until one side reaches it; a larger one as it is.
WindowSize sessionWindowSize(WindowSize picture);

// `size` scaled down, shape kept, to fit inside `area` when it does not already; an empty area changes nothing.
WindowSize fitInside(WindowSize size, WindowSize area);

}  // namespace live
