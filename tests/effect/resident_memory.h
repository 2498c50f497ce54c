// Resident memory of this process, for checks that a long run does not grow.
#pragma once

#include <cstdint>

namespace painttest {

// Resident set size in bytes (/proc/self/statm; on Windows the working set); 0 when it cannot be read.
int64_t residentBytes();

// False under AddressSanitizer or ThreadSanitizer: they keep freed blocks in quarantine and map shadow memory,
// so resident memory says nothing about leaks there (LeakSanitizer reports them at exit instead).
bool residentMemoryTellsLeaks();

}  // namespace painttest
