/*
 * Reads this process's resident set size in a platform-specific way and reports whether it can
 * reveal leaks. That second answer is fixed at compile time from the sanitizer macros or
 * __has_feature.
 */
#include "resident_memory.h"

#ifdef _WIN32
#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>
#else
#include <unistd.h>

#include <fstream>
#endif

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define PAINTTEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define PAINTTEST_SANITIZED 1
#endif
#endif

namespace painttest {

int64_t residentBytes() {
#ifdef _WIN32
    PROCESS_MEMORY_COUNTERS counters{};
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return 0;
    return int64_t(counters.WorkingSetSize);  // Windows' name for the resident set
#else
    std::ifstream statm("/proc/self/statm");
    int64_t totalPages = 0, residentPages = 0;
    // The first field is the total program size and is skipped. Any read failure yields 0.
    if (!(statm >> totalPages >> residentPages)) return 0;
    // The resident count is in pages, so it is scaled by the page size: 3000 pages of 4096 bytes
    // give 12288000.
    return residentPages * int64_t(sysconf(_SC_PAGESIZE));
#endif
}

bool residentMemoryTellsLeaks() {
#ifdef PAINTTEST_SANITIZED
    return false;
#else
    return true;
#endif
}

}  // namespace painttest
