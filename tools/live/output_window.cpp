/*
 * Opens a second GLFW window whose context shares the session window's GL objects, and copies the
 * shared picture texture into it each frame by blitting from a framebuffer that belongs to the
 * output context alone. The constructor, the destructor and show() each switch to the output
 * context and end by making the session's context current again, so code running on the session's
 * context sees no change. Key presses arrive through a GLFW callback that appends them to keys_,
 * and takeKeys() hands them out and empties the list.
 */
#include "tools/live/output_window.h"

#include "toolkit/tool_error.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <algorithm>

namespace live {

OutputWindow::OutputWindow(GLFWwindow* session, int width, int height, std::optional<int> monitor,
                           const std::string& title, GLuint picture, std::string& problem)
    : session_(session), width_(width), height_(height) {
    GLFWmonitor* fullscreen = nullptr;
    // With no monitor, the window takes the picture's own size, and GLFW_DONT_CARE leaves the
    // refresh rate to GLFW.
    int windowW = width, windowH = height, refresh = GLFW_DONT_CARE;
    if (monitor) {
        int count = 0;
        GLFWmonitor** monitors = glfwGetMonitors(&count);
        if (count == 0) throw toolkit::ToolError("--output-window: there is no monitor to show the picture on");
        if (*monitor >= count)
            problem = "--output-window: there is no monitor " + std::to_string(*monitor) + ": using monitor 0";
        // A monitor number past the last one falls back to the first, and `problem` tells the
        // caller: asking for monitor 3 with two connected shows the picture on monitor 0.
        fullscreen = monitors[*monitor < count ? *monitor : 0];
        const GLFWvidmode* mode = glfwGetVideoMode(fullscreen);
        windowW = mode->width;
        windowH = mode->height;
        refresh = mode->refreshRate;
    }
    glfwWindowHint(GLFW_REFRESH_RATE, refresh);
    window_ = glfwCreateWindow(windowW, windowH, title.c_str(), fullscreen, session);
    // GLFW keeps a hint until it is changed, so it is put back right after creation; otherwise
    // windows created later would inherit this monitor's rate.
    glfwWindowHint(GLFW_REFRESH_RATE, GLFW_DONT_CARE);
    if (!window_) throw toolkit::ToolError("--output-window: cannot open the output window");
    // The key callback is a lambda with no capture, so this pointer is how it finds the object
    // whose keys_ it fills.
    glfwSetWindowUserPointer(window_, this);
    glfwSetKeyCallback(window_, [](GLFWwindow* window, int key, int, int action, int mods) {
        if (action == GLFW_PRESS)
            static_cast<OutputWindow*>(glfwGetWindowUserPointer(window))->keys_.push_back({key, mods});
    });
    // Closing it would leave a projector black in the middle of a show: only the session's window ends it.
    glfwSetWindowCloseCallback(window_, [](GLFWwindow* window) { glfwSetWindowShouldClose(window, GLFW_FALSE); });
    glfwMakeContextCurrent(window_);
    // The session's window waits for the display; this one must not wait a second time in the same frame.
    glfwSwapInterval(0);
    // Framebuffer objects are not shared between contexts, so this one is made, and later deleted,
    // while the output context is current, around the texture both contexts share.
    glGenFramebuffers(1, &framebuffer_);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, picture, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glfwMakeContextCurrent(session_);
}

OutputWindow::~OutputWindow() {
    glfwMakeContextCurrent(window_);
    glDeleteFramebuffers(1, &framebuffer_);
    glfwMakeContextCurrent(session_);
    glfwDestroyWindow(window_);
}

void OutputWindow::show() {
    glfwMakeContextCurrent(window_);
    int fbW = 0, fbH = 0;
    glfwGetFramebufferSize(window_, &fbW, &fbH);
    // A framebuffer of zero size, as a minimised window has, skips both the drawing and the swap.
    if (fbW > 0 && fbH > 0) {
        // Letterboxing: picture 1280×720 in a 1920×1200 framebuffer gives scale min(1.5, 1.667) =
        // 1.5, so w 1920, h 1080, x 0, y 60.
        const double scale = std::min(static_cast<double>(fbW) / width_, static_cast<double>(fbH) / height_);
        const int w = static_cast<int>(width_ * scale), h = static_cast<int>(height_ * scale);
        const int x = (fbW - w) / 2, y = (fbH - h) / 2;
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glViewport(0, 0, fbW, fbH);
        // Bars are cleared to black only when the scaled picture leaves some of the framebuffer
        // uncovered.
        if (w < fbW || h < fbH) {
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT);
        }
        glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
        glBlitFramebuffer(0, 0, width_, height_, x, y, x + w, y + h, GL_COLOR_BUFFER_BIT,
                          w == width_ && h == height_ ? GL_NEAREST : GL_LINEAR);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glfwSwapBuffers(window_);
    }
    glfwMakeContextCurrent(session_);
}

std::vector<std::pair<int, int>> OutputWindow::takeKeys() {
    std::vector<std::pair<int, int>> keys;
    keys.swap(keys_);
    return keys;
}

std::pair<int, int> OutputWindow::size() const {
    int width = 0, height = 0;
    // Screen coordinates, which can differ from the framebuffer pixels that show() draws into.
    glfwGetWindowSize(window_, &width, &height);
    return {width, height};
}

}  // namespace live
