// Bytes that end exactly where an inaccessible page begins: reading one byte past them faults, so a
// test sees at once whether code stopped at the end of a text that has no terminator.
#pragma once

#include <cstddef>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace unit {

class GuardedBytes {
public:
    // `count` bytes of `fill`, with no terminator, followed by a page that cannot be read.
    GuardedBytes(size_t count, char fill)
    {
        const size_t page = pageSize();
        mappedBytes_ = (count + page - 1) / page * page + page;
#ifdef _WIN32
        base_ = static_cast<char*>(VirtualAlloc(nullptr, mappedBytes_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        DWORD old = 0;
        if (base_)
            VirtualProtect(base_ + mappedBytes_ - page, page, PAGE_NOACCESS, &old);
#else
        void* mapped = mmap(nullptr, mappedBytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        base_ = mapped == MAP_FAILED ? nullptr : static_cast<char*>(mapped);
        if (base_)
            mprotect(base_ + mappedBytes_ - page, page, PROT_NONE);
#endif
        if (base_) {
            bytes_ = base_ + mappedBytes_ - page - count;
            std::memset(bytes_, fill, count);
        }
    }
    ~GuardedBytes()
    {
#ifdef _WIN32
        if (base_)
            VirtualFree(base_, 0, MEM_RELEASE);
#else
        if (base_)
            munmap(base_, mappedBytes_);
#endif
    }
    GuardedBytes(const GuardedBytes&) = delete;
    GuardedBytes& operator=(const GuardedBytes&) = delete;

    const char* data() const { return bytes_; }

private:
    static size_t pageSize()
    {
#ifdef _WIN32
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        return info.dwPageSize;
#else
        return static_cast<size_t>(sysconf(_SC_PAGESIZE));
#endif
    }

    char* base_ = nullptr;
    char* bytes_ = nullptr;
    size_t mappedBytes_ = 0;
};

} // namespace unit
