#include "ffglhost/shared_library.h"

#include <utility>

#ifdef _WIN32
#include <windows.h>
#else
#include "ffglhost/elf_extent.h"

#include <dlfcn.h>
#endif

namespace ffglhost {

#ifdef _WIN32

namespace {
std::string lastWindowsError() {
    const DWORD code = GetLastError();
    char text[512] = {};
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text, sizeof text,
                   nullptr);
    // System messages end in a line break; reasons are one line.
    std::string message = text;
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
        message.pop_back();
    return message.empty() ? "Windows error " + std::to_string(code) : message;
}
}  // namespace

SharedLibrary SharedLibrary::open(const std::string& path, std::string& error) {
    HMODULE module = LoadLibraryA(path.c_str());
    if (!module) {
        error = lastWindowsError();
        return {};
    }
    return SharedLibrary(module);
}

void* SharedLibrary::symbol(const char* name) const {
    if (!handle_) return nullptr;
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
}

void SharedLibrary::close() {
    if (handle_) FreeLibrary(static_cast<HMODULE>(handle_));
    handle_ = nullptr;
}

#else

SharedLibrary SharedLibrary::open(const std::string& path, std::string& error) {
    // A bare file name would make dlopen search the library path instead of opening the file a host was given.
    const std::string file = path.find('/') == std::string::npos ? "./" + path : path;
    if (const std::optional<std::string> shortfall = elfShortfall(file)) {
        error = *shortfall;
        return {};
    }
    // RTLD_LOCAL as hosts do: the plug-in's own symbols must not satisfy anyone else's.
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        error = why ? why : "dlopen failed";
        return {};
    }
    return SharedLibrary(handle);
}

void* SharedLibrary::symbol(const char* name) const {
    if (!handle_) return nullptr;
    return dlsym(handle_, name);
}

void SharedLibrary::close() {
    if (handle_) dlclose(handle_);
    handle_ = nullptr;
}

#endif

SharedLibrary::~SharedLibrary() { close(); }

SharedLibrary::SharedLibrary(SharedLibrary&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}

SharedLibrary& SharedLibrary::operator=(SharedLibrary&& other) noexcept {
    if (this != &other) {
        close();
        handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
}

}  // namespace ffglhost
