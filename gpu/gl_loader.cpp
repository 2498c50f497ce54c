#include "gpu/gl_loader.h"

#include "gpu/gl_errors.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>

#include <initializer_list>
#endif

namespace gpu {
namespace {

enum class LoadState { NotTried, Loaded, Failed };
LoadState loadState = LoadState::NotTried;
ContextVersion versionFound;

#ifdef _WIN32

using WglGetProcAddress = PROC(WINAPI*)(LPCSTR);

HMODULE openGLModule()
{
    static const HMODULE module = LoadLibraryA("opengl32.dll");  // never freed: the table points into it
    return module;
}

WglGetProcAddress contextResolver(HMODULE module)
{
    static const WglGetProcAddress resolver =
        reinterpret_cast<WglGetProcAddress>(reinterpret_cast<void*>(GetProcAddress(module, "wglGetProcAddress")));
    return resolver;
}

} // namespace

GLADapiproc getGLProc(const char* name)
{
    const HMODULE module = openGLModule();
    if (!module)
        return nullptr;
    if (const WglGetProcAddress resolver = contextResolver(module)) {
        // Drivers signal "not found" with any of these, not only null.
        const auto address = reinterpret_cast<intptr_t>(resolver(name));
        if (address != 0 && address != 1 && address != 2 && address != 3 && address != -1)
            return reinterpret_cast<GLADapiproc>(address);
    }
    return reinterpret_cast<GLADapiproc>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

#else

using ProcResolver = GLADapiproc (*)(const char*);
using CurrentContextQuery = void* (*)();

// A host may have loaded EGL or GLX privately (RTLD_LOCAL), so look in the already loaded
// libraries by name as well as in the global scope. Nothing here loads a library the host lacks,
// except the GL library itself for the last-resort exports.
void* findSymbol(const char* symbol, const char* const* libraries)
{
    if (void* address = dlsym(RTLD_DEFAULT, symbol))
        return address;
    for (const char* const* library = libraries; *library; ++library) {
        if (void* handle = dlopen(*library, RTLD_LAZY | RTLD_NOLOAD)) {
            void* address = dlsym(handle, symbol);
            dlclose(handle);  // NOLOAD took a reference; the library stays loaded by its owner
            if (address)
                return address;
        }
    }
    return nullptr;
}

template <typename Function>
Function findFunction(const char* symbol, const char* const* libraries)
{
    return reinterpret_cast<Function>(findSymbol(symbol, libraries));
}

const char* const kEglLibraries[] = {"libEGL.so.1", "libEGL.so", nullptr};
const char* const kGlxLibraries[] = {"libGLX.so.0", "libGL.so.1", "libGL.so", nullptr};

struct ContextLoaders {
    ProcResolver egl;
    CurrentContextQuery eglCurrent;
    ProcResolver glx;
    CurrentContextQuery glxCurrent;
    void* glLibrary;
};

ContextLoaders findLoaders()
{
    ContextLoaders loaders{};
    loaders.egl = findFunction<ProcResolver>("eglGetProcAddress", kEglLibraries);
    loaders.eglCurrent = findFunction<CurrentContextQuery>("eglGetCurrentContext", kEglLibraries);
    loaders.glx = findFunction<ProcResolver>("glXGetProcAddressARB", kGlxLibraries);
    loaders.glxCurrent = findFunction<CurrentContextQuery>("glXGetCurrentContext", kGlxLibraries);
    for (const char* library : {"libOpenGL.so.0", "libGL.so.1"}) {
        if ((loaders.glLibrary = dlopen(library, RTLD_LAZY | RTLD_NOLOAD)))
            break;
    }
    if (!loaders.glLibrary)
        loaders.glLibrary = dlopen("libOpenGL.so.0", RTLD_LAZY | RTLD_LOCAL);
    if (!loaders.glLibrary)
        loaders.glLibrary = dlopen("libGL.so.1", RTLD_LAZY | RTLD_LOCAL);
    return loaders;  // handles are kept for the life of the process, like the table
}

const ContextLoaders& loaders()
{
    static const ContextLoaders found = findLoaders();
    return found;
}

ProcResolver currentContextResolver()
{
    const ContextLoaders& l = loaders();
    if (l.egl && l.eglCurrent && l.eglCurrent())
        return l.egl;
    if (l.glx && l.glxCurrent && l.glxCurrent())
        return l.glx;
    return l.egl ? l.egl : l.glx;
}

} // namespace

GLADapiproc getGLProc(const char* name)
{
    if (const ProcResolver resolver = currentContextResolver())
        if (GLADapiproc address = resolver(name))
            return address;
    void* library = loaders().glLibrary;
    return library ? reinterpret_cast<GLADapiproc>(dlsym(library, name)) : nullptr;
}

#endif

bool loadGL()
{
    if (loadState != LoadState::NotTried)
        return loadState == LoadState::Loaded;
    const int gladVersion = gladLoadGL(getGLProc);
    versionFound = {false, GLAD_VERSION_MAJOR(gladVersion), GLAD_VERSION_MINOR(gladVersion)};
    if (gladVersion == 0 || !glad_glCreateShader || !glad_glGenVertexArrays || !glad_glVertexAttribDivisor
        || !glad_glGetString) {
        loadState = LoadState::Failed;
        return false;
    }
    loadState = LoadState::Loaded;
    GLint major = 0;
    GLint minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    drainGLErrors();  // a context older than 3.0 rejects both queries
    versionFound = {true, major, minor};
    if (major > 3 || (major == 3 && minor >= 3))
        return true;
    loadState = LoadState::Failed;
    return false;
}

ContextVersion contextVersionFound() { return versionFound; }

} // namespace gpu
