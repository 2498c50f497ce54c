// The session's window: a GLFW window with an OpenGL 4.1 core context and Dear ImGui set up in it, the key
// presses since the last frame, and going full screen and back.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct GLFWwindow;

namespace live {

class LiveWindow {
public:
    // Opens the window and makes its context current with GL loaded; throws toolkit::ToolError. With
    // `fitToScreen`, a size larger than the primary monitor's work area is scaled down to fit it, shape kept.
    LiveWindow(int width, int height, bool fitToScreen, const std::string& title, bool vsync);
    // Shuts ImGui down and closes the window; the context must still be current for the GL objects it frees.
    ~LiveWindow();
    LiveWindow(const LiveWindow&) = delete;
    LiveWindow& operator=(const LiveWindow&) = delete;

    // Handles the window system's events; returns the keys pressed since the last call (GLFW key, modifiers).
    std::vector<std::pair<int, int>> poll();
    bool closeRequested() const;
    // Whether the keyboard belongs to a text field of the panel, so that keys must not act.
    bool typing() const;
    std::pair<int, int> framebufferSize() const;
    void present();

    bool fullscreen() const { return fullscreen_; }
    // On monitor `monitor` (0 the primary; an unknown one falls back to 0); the reason when it cannot.
    std::string setFullscreen(bool on, int monitor);

    GLFWwindow* handle() const { return window_; }

    void beginInterface();
    void endInterface();

private:
    GLFWwindow* window_ = nullptr;
    bool imgui_ = false;
    std::vector<std::pair<int, int>> keys_;
    bool fullscreen_ = false;
    int windowedX_ = 0, windowedY_ = 0, windowedW_ = 0, windowedH_ = 0;
};

}  // namespace live
