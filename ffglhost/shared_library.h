// A loaded shared library (.so / .dll) and its exported symbols; unloads on destruction.
#pragma once

#include <string>

namespace ffglhost {

class SharedLibrary {
public:
    SharedLibrary() = default;
    ~SharedLibrary();
    SharedLibrary(SharedLibrary&& other) noexcept;
    SharedLibrary& operator=(SharedLibrary&& other) noexcept;
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    // Loads the file at `path`; on failure returns an empty library and describes why in `error`.
    static SharedLibrary open(const std::string& path, std::string& error);

    bool isLoaded() const { return handle_ != nullptr; }
    // The address of an exported symbol, or null when the library does not export it.
    void* symbol(const char* name) const;

private:
    explicit SharedLibrary(void* handle) : handle_(handle) {}
    void close();

    void* handle_ = nullptr;
};

}  // namespace ffglhost
