// A surfaceless EGL OpenGL core context on Mesa (llvmpipe without a display), made current on this thread, with
// this process's own glad loaded from it. There is no default framebuffer: render into a HostFramebuffer.
// One context per process at a time: both share the one EGL display, and eglTerminate ends it for all.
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
    // contexts in a process of their own.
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

    void* display_ = nullptr;  // EGLDisplay
    void* context_ = nullptr;  // EGLContext
    int major_ = 0;
    int minor_ = 0;
    bool core_ = false;
};

}  // namespace ffglhost
