/*
 * Creates the Windows HeadlessGL. A hidden window's one DC gets an RGBA pixel format, and a
 * throwaway legacy context is used only to resolve wglCreateContextAttribsARB. The requested core
 * context is then made current, and glad is loaded through resolve(). Each failure returns nullptr
 * with the failed step and the Windows error code in `error`; once the window exists, the
 * destructor releases whatever create() has stored so far. A capped request only succeeds when the
 * driver already reports that version.
 */
#include "ffglhost/headless_gl.h"

#include <windows.h>
// After windows.h, which it needs.
#include <GL/wglext.h>

#include <cstdint>
#include <cstdio>

namespace ffglhost {

namespace {

constexpr const char* kWindowClass = "ffglhost-headless-gl";

// Reads GetLastError, so it must run before any other call can overwrite it, as at the
// legacy-context failure below.
std::string windowsErrorText(const char* step) {
    char code[16];
    std::snprintf(code, sizeof code, "%lu", static_cast<unsigned long>(GetLastError()));
    return std::string(step) + " failed (Windows error " + code + ")";
}

bool registerWindowClass() {
    // Registers the class once per process; a class already registered under this name also counts
    // as success.
    static const bool registered = [] {
        WNDCLASSA windowClass{};
        windowClass.style = CS_OWNDC;  // the pixel format and the context stay with the window's one DC
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = kWindowClass;
        return RegisterClassA(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    }();
    return registered;
}

// Drivers answer an unknown name with any of these, not only null.
bool isResolved(PROC address) {
    const auto value = reinterpret_cast<intptr_t>(address);
    // Rejects null and the small sentinel values drivers return instead of null, so those never
    // reach a caller as function pointers.
    return value != 0 && value != 1 && value != 2 && value != 3 && value != -1;
}

template <typename Function>
Function contextFunction(const char* name) {
    const PROC address = wglGetProcAddress(name);
    // Null when the current context does not provide the name, so callers can test the result
    // directly.
    return isResolved(address) ? reinterpret_cast<Function>(reinterpret_cast<void*>(address)) : nullptr;
}

}  // namespace

std::unique_ptr<HeadlessGL> HeadlessGL::create(const ContextRequest& request, std::string& error) {
    if (!registerWindowClass()) {
        error = windowsErrorText("RegisterClassA");
        return nullptr;
    }
    std::unique_ptr<HeadlessGL> gl(new HeadlessGL());
    // WGL needs a window's device context with a pixel format; the window is never shown.
    HWND window = CreateWindowExA(0, kWindowClass, "ffglhost", WS_OVERLAPPEDWINDOW | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                                  0, 0, 64, 64, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    if (!window) {
        error = windowsErrorText("CreateWindowExA (is there a display?)");
        return nullptr;
    }
    gl->window_ = window;  // from here on the destructor cleans up
    HDC dc = GetDC(window);
    if (!dc) {
        error = windowsErrorText("GetDC");
        return nullptr;
    }
    gl->display_ = dc;

    PIXELFORMATDESCRIPTOR format{};
    format.nSize = sizeof format;
    format.nVersion = 1;
    format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    format.iPixelType = PFD_TYPE_RGBA;
    format.cColorBits = 32;
    format.cAlphaBits = 8;
    format.cDepthBits = 24;
    format.cStencilBits = 8;
    format.iLayerType = PFD_MAIN_PLANE;
    const int formatIndex = ChoosePixelFormat(dc, &format);
    if (formatIndex == 0 || !SetPixelFormat(dc, formatIndex, &format)) {
        error = windowsErrorText("choosing a pixel format");
        return nullptr;
    }

    // wglCreateContextAttribsARB is only resolvable while some context is current: a legacy one serves.
    HGLRC legacy = wglCreateContext(dc);
    if (!legacy) {
        error = windowsErrorText("wglCreateContext");
        return nullptr;
    }
    if (!wglMakeCurrent(dc, legacy)) {
        error = windowsErrorText("wglMakeCurrent (legacy context)");
        // The legacy context is not owned by `gl`, so each path out of create() deletes it itself.
        wglDeleteContext(legacy);
        return nullptr;
    }
    const auto createContextAttribs =
        contextFunction<PFNWGLCREATECONTEXTATTRIBSARBPROC>("wglCreateContextAttribsARB");
    HGLRC context = nullptr;
    if (createContextAttribs) {
        const int attributes[] = {WGL_CONTEXT_MAJOR_VERSION_ARB, request.major,
                                  WGL_CONTEXT_MINOR_VERSION_ARB, request.minor,
                                  WGL_CONTEXT_PROFILE_MASK_ARB, WGL_CONTEXT_CORE_PROFILE_BIT_ARB,
                                  WGL_CONTEXT_FLAGS_ARB, request.debug ? WGL_CONTEXT_DEBUG_BIT_ARB : 0,
                                  0};
        // A null share context gives a context that shares no objects with any other.
        context = createContextAttribs(dc, nullptr, attributes);
    }
    // The legacy context is released and deleted on both outcomes, before either error below is
    // reported.
    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(legacy);
    if (!createContextAttribs) {
        error = "the driver offers no wglCreateContextAttribsARB";
        return nullptr;
    }
    if (!context) {
        error = windowsErrorText("wglCreateContextAttribsARB");
        return nullptr;
    }
    gl->context_ = context;
    if (!wglMakeCurrent(dc, context)) {
        error = windowsErrorText("wglMakeCurrent");
        return nullptr;
    }

    // Reloads the process-wide glad table from the new context.
    if (!gladLoadGL(resolve)) {
        error = "gladLoadGL found no usable GL in the new context";
        return nullptr;
    }
    const std::string capHint = "under WGL only the driver can cap: with Mesa, start the process with "
                                "MESA_GL_VERSION_OVERRIDE=" + std::to_string(request.major) + "." +
                                std::to_string(request.minor);
    if (!gl->readVersion(request, capHint, error)) return nullptr;
    return gl;
}

HeadlessGL::~HeadlessGL() {
    if (context_) {
        // Unbinds only when this context is current on the calling thread.
        if (wglGetCurrentContext() == static_cast<HGLRC>(context_)) wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(static_cast<HGLRC>(context_));
    }
    // The DC is released before its window is destroyed.
    if (display_) ReleaseDC(static_cast<HWND>(window_), static_cast<HDC>(display_));
    if (window_) DestroyWindow(static_cast<HWND>(window_));
}

// wglGetProcAddress serves only what the context adds; the OpenGL 1.1 names are opengl32.dll's own exports.
GLADapiproc HeadlessGL::resolve(const char* name) {
    const PROC address = wglGetProcAddress(name);
    if (isResolved(address)) return reinterpret_cast<GLADapiproc>(reinterpret_cast<void*>(address));
    // Cached on the first fallback; GetModuleHandleA finds opengl32.dll only because it is already
    // loaded, and it adds no reference.
    static const HMODULE openGL = GetModuleHandleA("opengl32.dll");
    return openGL ? reinterpret_cast<GLADapiproc>(reinterpret_cast<void*>(GetProcAddress(openGL, name))) : nullptr;
}

}  // namespace ffglhost
