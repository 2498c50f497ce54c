// The show output: a second window with nothing but the plug-in's picture, for a projector or a capture program,
// while the panel stays in the session's window. Full screen on a chosen monitor, or a window of the picture's own
// size. Its context shares the session window's objects, so it draws the same picture texture.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <glad/gl.h>

struct GLFWwindow;

namespace live {

class OutputWindow {
public:
    // `monitor`: full screen on that monitor (an unknown one falls back to 0 and `problem` says so); none: a
    // window `width` × `height`. Needs the session window's context current, and leaves it current. Throws
    // toolkit::ToolError.
    OutputWindow(GLFWwindow* session, int width, int height, std::optional<int> monitor, const std::string& title,
                 GLuint picture, std::string& problem);
    // Needs the session window's context current, and leaves it current.
    ~OutputWindow();
    OutputWindow(const OutputWindow&) = delete;
    OutputWindow& operator=(const OutputWindow&) = delete;

    // Draws the picture, letterboxed to the window's shape, and presents it; the session window's context is
    // current again afterwards.
    void show();
    // Keys pressed in it since the last call (GLFW key, modifiers): they act as in the session's window.
    std::vector<std::pair<int, int>> takeKeys();
    std::pair<int, int> size() const;

private:
    GLFWwindow* session_;
    GLFWwindow* window_ = nullptr;
    GLuint framebuffer_ = 0;  // the output context's own, around the shared picture
    int width_, height_;
    std::vector<std::pair<int, int>> keys_;
};

}  // namespace live
