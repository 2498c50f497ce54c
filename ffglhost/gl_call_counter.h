// Counts the GL calls made through glad's process-wide function table, for white-box tests that link the
// library's code and therefore share that table with it.
//
// install() swaps every loaded glad_glXxx pointer for a counting trampoline that forwards to the saved real
// entry point; uninstall() puts the real pointers back. Anything that reloads glad (gladLoadGL, the first
// gpu::loadGL of a process, a new ffglhost::HeadlessGL) silently replaces the trampolines; count() and
// total() then throw rather than report the calls they missed as zero. Counts and the log are per thread: each
// thread sees the calls it made itself; install() and uninstall() belong to one thread at a time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace glcount {

// Wraps every non-null entry of the table; calling it again re-wraps entries that were reloaded since.
void install();
// Restores the real pointers of entries that still hold a trampoline. Counts and log stay readable.
void uninstall();
bool isInstalled();
// True while installed and every wrapped entry still holds its trampoline.
bool isIntact();

// Zeroes all counts and empties the call log.
void reset();
// Calls of one GL function ("glDrawArrays") since the last reset. Throws std::invalid_argument for a name
// that is not in the table (a typo must not read as "never called") and std::logic_error when the table
// was reloaded behind the counter's back.
uint64_t count(std::string_view glName);
uint64_t total();

// The ordered log of call names is off by default: recording allocates, which would disturb tests that
// count allocations.
void recordCallLog(bool on);
std::vector<std::string> callLog();

// "glBindTexture×2 glDrawArrays×1 …" for failure messages.
std::string summary();

// install() for the lifetime of a scope; uninstall() on the way out, also when an assertion returns early.
class Scope {
public:
    Scope() { install(); reset(); }
    ~Scope() { uninstall(); }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
};

}  // namespace glcount
