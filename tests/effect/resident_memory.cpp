#include "resident_memory.h"

#include <unistd.h>

#include <fstream>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define PAINTTEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define PAINTTEST_SANITIZED 1
#endif
#endif

namespace painttest {

int64_t residentBytes() {
    std::ifstream statm("/proc/self/statm");
    int64_t totalPages = 0, residentPages = 0;
    if (!(statm >> totalPages >> residentPages)) return 0;
    return residentPages * int64_t(sysconf(_SC_PAGESIZE));
}

bool residentMemoryTellsLeaks() {
#ifdef PAINTTEST_SANITIZED
    return false;
#else
    return true;
#endif
}

}  // namespace painttest
