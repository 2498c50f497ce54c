// The frame clock the plug-in reads, moved by the test: frame steps, gaps and pauses are then exact, and so
// is every per-frame factor derived from them.
#pragma once

#include <cstdint>

namespace painttest {

class ManualClock {
public:
    // Replaces the plug-in's clock for the whole process; the reading starts at 1000 s (0 means "no frame yet").
    static void install();
    static void uninstall();
    static void advanceNanoseconds(int64_t step);
    static void advanceSeconds(double step);
    static int64_t nowNanoseconds();
};

// The step the frame driver derives from two readings, as it computes it: seconds in double, limited to 0.1.
float driverStep(int64_t previousNanoseconds, int64_t nowNanoseconds);

}  // namespace painttest
