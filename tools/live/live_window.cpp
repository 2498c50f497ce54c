/*
 * Opens a GLFW window with an OpenGL 4.1 core context, loads GL through glad and sets up ImGui on
 * it; the destructor makes the context current again and takes these down in reverse. A GLFW
 * callback queues key presses in keys_, and poll pumps events and hands the queue out. Each frame
 * the caller wraps its panel in beginInterface and endInterface, then calls present. setFullscreen
 * saves the windowed position and size on the way in and restores them on the way out.
 */
#include "tools/live/live_window.h"

#include "toolkit/tool_error.h"
#include "tools/live/window_size.h"

#include <glad/gl.h>
// GLFW after glad: glad's header stands in for the system GL header.
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <imgui.h>
#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>

#include <dlfcn.h>
#include <link.h>

#include <cstdlib>

namespace live {
namespace {

// Set by the GLFW error callback and read only into exception messages, so it holds the latest
// GLFW failure.
std::string gGlfwError;

void rememberGlfwError(int, const char* description) { gGlfwError = description ? description : "unknown"; }

// Closing the window unloads the GL driver and its libraries before the process exits, so whatever they keep
// until exit could no longer be told apart from the tool's own memory by a leak checker: they stay loaded.
void keepLoadedLibraries() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            // RTLD_NOLOAD only finds libraries already loaded, and RTLD_NODELETE then pins them,
            // so a later unload cannot unmap them. Returning 0 keeps the walk going. The main
            // program's entry has an empty name and is skipped.
            if (info->dlpi_name && info->dlpi_name[0]) dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}

}  // namespace

LiveWindow::LiveWindow(int width, int height, bool fitToScreen, const std::string& title, bool vsync) {
    glfwSetErrorCallback(rememberGlfwError);
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // Checked before glfwInit, so that the error names the missing variable.
    if ((!display || !*display) && (!wayland || !*wayland))
        throw toolkit::ToolError("cannot open a window: no display (DISPLAY is not set)");
    if (!glfwInit()) throw toolkit::ToolError("cannot open a window: " + gGlfwError);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 4);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 1);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
    // Runs only when fitting is asked for; the wanted size is fitted into the primary monitor's
    // work area, excluding panels and docks.
    if (GLFWmonitor* primary = fitToScreen ? glfwGetPrimaryMonitor() : nullptr) {
        int x = 0, y = 0, areaW = 0, areaH = 0;
        glfwGetMonitorWorkarea(primary, &x, &y, &areaW, &areaH);
        const WindowSize fitted = fitInside({width, height}, {areaW, areaH});
        width = fitted.width;
        height = fitted.height;
    }
    window_ = glfwCreateWindow(width, height, title.c_str(), nullptr, nullptr);
    if (!window_) {
        glfwTerminate();
        throw toolkit::ToolError("cannot open a window with OpenGL 4.1 core: " + gGlfwError);
    }
    glfwMakeContextCurrent(window_);
    // Interval 1 waits for the display's refresh; 0 draws as fast as possible.
    glfwSwapInterval(vsync ? 1 : 0);
    if (!gladLoadGL(glfwGetProcAddress)) {
        glfwDestroyWindow(window_);
        glfwTerminate();
        throw toolkit::ToolError("cannot load OpenGL in the window's context");
    }
    // Called after glad has loaded GL, by which time the GL driver's libraries are in memory.
    keepLoadedLibraries();

    glfwSetWindowUserPointer(window_, this);
    // Installed before ImGui's, which calls it after its own.
    glfwSetKeyCallback(window_, [](GLFWwindow* window, int key, int, int action, int mods) {
        // Only presses are queued; repeats and releases are ignored. The window's user pointer,
        // set just above, leads back to this object.
        if (action == GLFW_PRESS) static_cast<LiveWindow*>(glfwGetWindowUserPointer(window))->keys_.push_back({key, mods});
    });

    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    // No imgui.ini: a session leaves no files behind that the user did not ask for.
    ImGui::GetIO().IniFilename = nullptr;
    ImGui::StyleColorsDark();
    ImGui_ImplGlfw_InitForOpenGL(window_, true);
    ImGui_ImplOpenGL3_Init("#version 410 core");
    // Tells the destructor that ImGui was set up.
    imgui_ = true;
}

LiveWindow::~LiveWindow() {
    // Made current again because ImGui's GL backend deletes its GL objects in this context.
    glfwMakeContextCurrent(window_);
    if (imgui_) {
        ImGui_ImplOpenGL3_Shutdown();
        ImGui_ImplGlfw_Shutdown();
        ImGui::DestroyContext();
    }
    glfwDestroyWindow(window_);
    glfwTerminate();
}

std::vector<std::pair<int, int>> LiveWindow::poll() {
    glfwPollEvents();
    std::vector<std::pair<int, int>> keys;
    // The swap hands out every key queued since the last poll and leaves the queue empty.
    keys.swap(keys_);
    return keys;
}

bool LiveWindow::closeRequested() const { return glfwWindowShouldClose(window_); }

bool LiveWindow::typing() const { return ImGui::GetIO().WantTextInput; }

std::pair<int, int> LiveWindow::framebufferSize() const {
    int width = 0, height = 0;
    glfwGetFramebufferSize(window_, &width, &height);
    return {width, height};
}

void LiveWindow::present() { glfwSwapBuffers(window_); }

std::string LiveWindow::setFullscreen(bool on, int wanted) {
    // Asking for the state the window is already in does nothing.
    if (on == fullscreen_) return {};
    if (!on) {
        glfwSetWindowMonitor(window_, nullptr, windowedX_, windowedY_, windowedW_, windowedH_, 0);
        fullscreen_ = false;
        return {};
    }
    int count = 0;
    GLFWmonitor** monitors = glfwGetMonitors(&count);
    // Problems are returned as text, not thrown; with no monitor the window stays as it is.
    if (count == 0) return "no monitor to go full screen on";
    std::string problem;
    // A missing monitor is not fatal. With 2 monitors, for example, wanted 3 falls back to monitor
    // 0 and this note is returned.
    if (wanted >= count) problem = "there is no monitor " + std::to_string(wanted) + ": using monitor 0";
    GLFWmonitor* monitor = monitors[wanted < count ? wanted : 0];
    const GLFWvidmode* mode = glfwGetVideoMode(monitor);
    // Saved before switching, so leaving full screen puts the window back where it was, at the
    // same size.
    glfwGetWindowPos(window_, &windowedX_, &windowedY_);
    glfwGetWindowSize(window_, &windowedW_, &windowedH_);
    // Uses the monitor's current video mode, so the display mode is not changed.
    glfwSetWindowMonitor(window_, monitor, 0, 0, mode->width, mode->height, mode->refreshRate);
    fullscreen_ = true;
    return problem;
}

void LiveWindow::beginInterface() {
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplGlfw_NewFrame();
    ImGui::NewFrame();
}

void LiveWindow::endInterface() {
    // Render builds ImGui's draw lists, and RenderDrawData draws them into the framebuffer bound
    // at that moment.
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

}  // namespace live
