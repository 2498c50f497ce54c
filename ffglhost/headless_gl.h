// An OpenGL core context with no visible window, made current on this thread, with this process's own glad loaded
// from it. Render into a HostFramebuffer.
//  - Linux (headless_gl_egl.cpp): surfaceless EGL on Mesa (llvmpipe without a display); there is no default
//    framebuffer. One context per process at a time: all share the one EGL display, and eglTerminate ends it
//    for all.
//  - Windows (headless_gl_wgl.cpp): WGL on a window that is never shown, whose default framebuffer exists but
//    is no part of any test.
#pragma once

#include <glad/gl.h>

#include <memory>
#include <string>

namespace ffglhost {

struct ContextRequest {
    int major = 4;
    int minor = 1;
    // EGL hands out the newest core version compatible with the request, so asking for 3.2 alone still gives
    // 4.5. Capping pins the reported version to the request through Mesa's version override, which is what a
    // test of a plug-in's version gate needs. Mesa reads the override once per process and the driver stays
    // loaded, so only the process's first context can be capped, and it caps every later one: run capped
    // contexts in a process of their own. Under WGL a process cannot set the override for the driver (under Wine,
    // Mesa reads the environment Wine itself started with), so there a cap holds only when the driver already
    // reports the requested version, e.g. with MESA_GL_VERSION_OVERRIDE set by whoever starts the process.
    bool capAtRequested = false;
    bool debug = false;
};

class HeadlessGL {
public:
    // nullptr, with the reason in `error`, when no such context can be made current.
    static std::unique_ptr<HeadlessGL> create(const ContextRequest& request, std::string& error);
    ~HeadlessGL();
    HeadlessGL(const HeadlessGL&) = delete;
    HeadlessGL& operator=(const HeadlessGL&) = delete;

    int majorVersion() const { return major_; }
    int minorVersion() const { return minor_; }
    bool isCoreProfile() const { return core_; }
    std::string versionString() const;
    std::string rendererString() const;

    // The resolver a host hands a plug-in that loads its GL entry points through a seam.
    static GLADapiproc resolve(const char* name);

private:
    HeadlessGL() = default;
    // Reads the current context's version and profile; false, with the reason in `error`, when `request`
    // capped the version and the driver reports another. `capHint` says how a cap is made on this platform.
    bool readVersion(const ContextRequest& request, const std::string& capHint, std::string& error);

    void* display_ = nullptr;  // EGLDisplay; under WGL the window's HDC
    void* context_ = nullptr;  // EGLContext; under WGL the HGLRC
    void* window_ = nullptr;   // WGL only: the HWND that is never shown
    int major_ = 0;
    int minor_ = 0;
    bool core_ = false;
};

}  // namespace ffglhost
