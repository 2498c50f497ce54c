/*
 * Creates the Linux HeadlessGL. It sets up a surfaceless Mesa EGL display and an OpenGL (not ES)
 * core context made current with no surface, then loads glad through eglGetProcAddress. create()
 * checks for the surfaceless platform, initialises the display, pins the loaded drivers, chooses
 * an RGBA8 config, creates and binds the context, loads glad and reads the version. Each failure
 * returns nullptr with the step and EGL error code in `error`. The destructor undoes the display
 * and context setup in reverse order.
 */
#include "ffglhost/headless_gl.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <dlfcn.h>
#include <link.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

namespace ffglhost {

namespace {

// Matches whole space-separated words only: in "EGL_EXT_ab EGL_EXT_a", searching for "EGL_EXT_a"
// first hits the start, which is rejected because 'b' follows. The search then resumes past that
// hit and accepts the second one, which ends at '\0'.
bool hasExtension(const char* extensions, const char* name) {
    if (!extensions) return false;
    const size_t length = std::strlen(name);
    for (const char* at = std::strstr(extensions, name); at; at = std::strstr(at + length, name)) {
        const bool startsWord = at == extensions || at[-1] == ' ';
        const bool endsWord = at[length] == ' ' || at[length] == '\0';
        if (startsWord && endsWord) return true;
    }
    return false;
}

// Must be called right after the failing EGL call, because eglGetError reports and then clears the
// latest error of this thread; the code prints as hex padded to four digits.
std::string eglErrorText(const char* step) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%04X", static_cast<unsigned>(eglGetError()));
    return std::string(step) + " failed (EGL error " + code + ")";
}

// eglTerminate lets glvnd dlclose Mesa's driver while blocks it allocated are still referenced from libraries
// that stay loaded; LeakSanitizer then reports them from "<unknown module>", where no suppression can match.
// Keeping the driver loaded for the life of the process makes those blocks reachable again.
void pinLoadedDrivers() {
    std::vector<std::string> drivers;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* found) {
            const char* name = info->dlpi_name;
            const size_t length = name ? std::strlen(name) : 0;
            // Keeps only names ending in "_dri.so" with at least one character before the suffix;
            // returning 0 lets dl_iterate_phdr go on to the next object.
            if (length > 7 && std::strcmp(name + length - 7, "_dri.so") == 0)
                static_cast<std::vector<std::string>*>(found)->push_back(name);
            return 0;
        },
        &drivers);
    for (const std::string& driver : drivers) {
        // RTLD_NOLOAD yields a handle only for a library already loaded, and RTLD_NODELETE marks
        // it never to be unloaded; the dlclose only drops the reference this dlopen added.
        if (void* handle = dlopen(driver.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE)) dlclose(handle);
    }
}

// Mesa reads its version override while the display is initialised and the context made; everything else in
// the process keeps seeing the caller's environment.
class VersionOverride {
public:
    // Does nothing unless a cap was requested; otherwise it saves any previous value and sets
    // "major.minor", e.g. "3.2" for a request of 3.2.
    explicit VersionOverride(const ContextRequest& request) {
        if (!request.capAtRequested) return;
        if (const char* previous = std::getenv(kName)) previous_ = previous;
        const std::string version = std::to_string(request.major) + "." + std::to_string(request.minor);
        setenv(kName, version.c_str(), 1);
        active_ = true;
    }
    ~VersionOverride() {
        if (!active_) return;
        if (previous_)
            setenv(kName, previous_->c_str(), 1);
        else
            unsetenv(kName);
    }
    VersionOverride(const VersionOverride&) = delete;
    VersionOverride& operator=(const VersionOverride&) = delete;

private:
    static constexpr const char* kName = "MESA_GL_VERSION_OVERRIDE";
    std::optional<std::string> previous_;
    bool active_ = false;
};

}  // namespace

std::unique_ptr<HeadlessGL> HeadlessGL::create(const ContextRequest& request, std::string& error) {
    if (!hasExtension(eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS), "EGL_MESA_platform_surfaceless")) {
        error = "EGL offers no EGL_MESA_platform_surfaceless";
        return nullptr;
    }
    std::unique_ptr<HeadlessGL> gl(new HeadlessGL());
    // Declared after `gl`, so on a failed return it is destroyed first, restoring the environment
    // before the HeadlessGL terminates the display.
    VersionOverride versionOverride(request);

    EGLDisplay display = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY) {
        error = eglErrorText("eglGetPlatformDisplay");
        return nullptr;
    }
    EGLint eglMajor = 0, eglMinor = 0;
    if (!eglInitialize(display, &eglMajor, &eglMinor)) {
        error = eglErrorText("eglInitialize");
        return nullptr;
    }
    gl->display_ = display;  // from here on the destructor terminates the display
    // Runs after eglInitialize, so the drivers it loaded are pinned before the destructor's
    // eglTerminate could unload them.
    pinLoadedDrivers();

    // Without this EGL makes an OpenGL ES context.
    if (!eglBindAPI(EGL_OPENGL_API)) {
        error = eglErrorText("eglBindAPI(EGL_OPENGL_API)");
        return nullptr;
    }
    // EGL_SURFACE_TYPE 0 asks for a config that needs no surface; only the first match is taken.
    const EGLint configAttributes[] = {EGL_SURFACE_TYPE, 0, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                       EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
                                       EGL_NONE};
    EGLConfig config = nullptr;
    EGLint configCount = 0;
    if (!eglChooseConfig(display, configAttributes, &config, 1, &configCount) || configCount < 1) {
        error = eglErrorText("eglChooseConfig");
        return nullptr;
    }
    const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, request.major,
                                        EGL_CONTEXT_MINOR_VERSION, request.minor,
                                        EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                        EGL_CONTEXT_OPENGL_DEBUG, request.debug ? EGL_TRUE : EGL_FALSE,
                                        EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
    if (context == EGL_NO_CONTEXT) {
        error = eglErrorText("eglCreateContext");
        return nullptr;
    }
    gl->context_ = context;
    // Needs EGL_KHR_surfaceless_context, which Mesa offers: there is no surface to draw to.
    if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
        error = eglErrorText("eglMakeCurrent");
        return nullptr;
    }

    // Reloads the process-wide glad table from this context, which also replaces any glcount
    // trampolines installed earlier.
    if (!gladLoadGL(eglGetProcAddress)) {
        error = "gladLoadGL found no usable GL in the new context";
        return nullptr;
    }
    if (!gl->readVersion(request, "a cap only works on the first context of a process", error)) return nullptr;
    return gl;
}

HeadlessGL::~HeadlessGL() {
    if (!display_) return;
    // Unbinds the context from this thread before destroying it and terminating the display;
    // eglReleaseThread then drops the thread's remaining EGL state.
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (context_) eglDestroyContext(display_, context_);
    eglTerminate(display_);
    eglReleaseThread();
}

GLADapiproc HeadlessGL::resolve(const char* name) { return eglGetProcAddress(name); }

}  // namespace ffglhost
