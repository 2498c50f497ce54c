/*
 * Supplies monotonicSeconds, the frame timer. It reads whole nanoseconds from a process-wide
 * replaceable source, or else from the platform's steady counter, and converts them to seconds as
 * a double.
 */
#include "framework/monotonic_clock.h"

#include <atomic>
#include <chrono>

#ifdef _WIN32
#include <windows.h>
#endif

namespace fx {
namespace {

int64_t systemNanoseconds()
{
#ifdef _WIN32
    // The counter frequency is read once, on first use, because it is fixed while the system runs.
    static const int64_t frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return static_cast<int64_t>(f.QuadPart);
    }();
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    // Split so that counter * 1e9 cannot overflow after days of uptime.
    const int64_t seconds = counter.QuadPart / frequency;
    const int64_t rest = counter.QuadPart % frequency;
    // At 10 MHz, counter 25,000,003 gives 2 s plus 3 ticks, which is 2e9 + 300 ns.
    return seconds * 1000000000 + rest * 1000000000 / frequency;
#else
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch()).count();
#endif
}

std::atomic<ClockSource> clockSource{nullptr};

} // namespace

void setClockSource(ClockSource source) { clockSource.store(source, std::memory_order_relaxed); }

double monotonicSeconds()
{
    const ClockSource source = clockSource.load(std::memory_order_relaxed);
    return static_cast<double>(source ? source() : systemNanoseconds()) / 1e9;
}

} // namespace fx
