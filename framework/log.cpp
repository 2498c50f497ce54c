#include "framework/log.h"

#include <atomic>

namespace fx {
namespace {
std::atomic<PFNLog> logSink{nullptr};
}

void setLogSink(PFNLog sink) { logSink.store(sink, std::memory_order_relaxed); }

void logMessage(const char* message)
{
    const PFNLog sink = logSink.load(std::memory_order_relaxed);
    if (message && sink)
        sink(const_cast<char*>(message));  // the host's type is non-const; it only reads the text
}

} // namespace fx
