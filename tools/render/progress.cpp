/*
 * Reports render progress on one stream as a redrawn bar, a log line every five seconds or
 * nothing, and, once streamTo names a second stream, also writes key=value blocks there at most
 * every half second. The caller calls frameDone once for each finished frame, then finish on
 * success or abandon on failure; each writes a last block marked end or error and stops the
 * key-value stream. elapsed counts from construction, and done_ feeds both outputs.
 */
#include "progress.h"

#include <algorithm>
#include <cmath>

namespace render {

using namespace toolkit;

Progress::Progress(FILE* stream, Style style, int64_t total)
    : stream_(stream), style_(style), total_(total), start_(std::chrono::steady_clock::now()) {}

double Progress::elapsed() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

std::string Progress::duration(double seconds) {
    // Rounded to whole seconds: under a minute 42 gives "42 s", and 125 gives "2:05".
    const long whole = std::lround(std::max(0.0, seconds));
    char text[32];
    if (whole < 60)
        std::snprintf(text, sizeof text, "%ld s", whole);
    else
        std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
    return text;
}

std::string Progress::barLine(int64_t done, int64_t total, double fps, int width) {
    char counts[96];
    if (total > 0) {
        // A clip may run longer than promised, so the shown total grows with done and the bar
        // never overfills: done 45 of 40 shows 45/45, full.
        const int64_t shownTotal = std::max(total, done);
        const int filled = static_cast<int>(width * done / shownTotal);
        std::string bar = "[" + std::string(static_cast<size_t>(filled), '#') +
                          std::string(static_cast<size_t>(width - filled), '-') + "] ";
        const std::string eta = fps > 0.0 ? duration(static_cast<double>(shownTotal - done) / fps) : "?";
        std::snprintf(counts, sizeof counts, "%lld/%lld frames  %.1f fps  ETA %s", static_cast<long long>(done),
                      static_cast<long long>(shownTotal), fps, eta.c_str());
        return bar + counts;
    }
    std::snprintf(counts, sizeof counts, "%lld frames  %.1f fps", static_cast<long long>(done), fps);
    return counts;
}

std::string Progress::streamBlock(int64_t done, int64_t total, double fps, double outSeconds, const char* state) {
    // The time is split into hours, minutes, seconds and microseconds: 3723.5 s gives
    // 01:02:03.500000.
    const long long micros = std::llround(std::max(0.0, outSeconds) * 1e6);
    char text[256];
    std::snprintf(text, sizeof text,
                  "frame=%lld\ntotal_frames=%lld\nfps=%.2f\nout_time_us=%lld\nout_time=%02lld:%02lld:%02lld.%06lld\n"
                  "progress=%s\n",
                  static_cast<long long>(done), static_cast<long long>(total), fps, micros, micros / 3600000000LL,
                  micros / 60000000LL % 60, micros / 1000000LL % 60, micros % 1000000LL, state);
    return text;
}

void Progress::streamTo(FILE* stream, Rational frameRate) {
    keyValues_ = stream;
    frameRate_ = frameRate;
}

void Progress::writeStream(const char* state) {
    if (!keyValues_) return;
    const double now = elapsed();
    // Output seconds are frames over rate: 90 frames at 30 fps is 3 s; without a valid rate it
    // reports 0.
    const double seconds = frameRate_.valid() ? static_cast<double>(done_) / frameRate_.value() : 0.0;
    std::fputs(streamBlock(done_, total_, now > 0.0 ? static_cast<double>(done_) / now : 0.0, seconds, state).c_str(),
               keyValues_);
    std::fflush(keyValues_);
    lastStream_ = now;
}

void Progress::frameDone() {
    ++done_;
    // A negative lastStream_ means nothing has been written yet, so the first frame writes a block
    // at once.
    if (keyValues_ && (lastStream_ < 0.0 || elapsed() - lastStream_ >= 0.5)) writeStream("continue");
    if (style_ == Style::Quiet) return;
    const double now = elapsed();
    const double fps = now > 0.0 ? static_cast<double>(done_) / now : 0.0;
    if (style_ == Style::Bar) {
        // Ten redraws a second are plenty and keep the terminal cheap.
        if (now - lastPrint_ < 0.1 && done_ != total_) return;
        lastPrint_ = now;
        // \r goes back to the line's start and \033[K clears the rest, so a shorter line leaves no
        // old characters behind.
        std::fprintf(stream_, "\r%s\033[K", barLine(done_, total_, fps, 30).c_str());
        std::fflush(stream_);
        barShown_ = true;
        return;
    }
    if (lastPrint_ >= 0.0 && now - lastPrint_ < 5.0) return;
    lastPrint_ = now;
    std::fprintf(stream_, "morvanith-render: %s\n", barLine(done_, total_, fps, 20).c_str());
    std::fflush(stream_);
}

void Progress::finish(const std::string& destination) {
    writeStream("end");
    keyValues_ = nullptr;
    if (style_ == Style::Quiet) return;
    // The bar line has no newline of its own, so it is ended before the summary.
    if (barShown_) std::fputs("\n", stream_);
    const double seconds = elapsed();
    std::fprintf(stream_, "morvanith-render: %lld frames in %.1f s (%.1f fps) -> %s\n",
                 static_cast<long long>(done_), seconds, seconds > 0.0 ? static_cast<double>(done_) / seconds : 0.0,
                 destination.c_str());
    std::fflush(stream_);
}

void Progress::abandon() {
    writeStream("error");
    keyValues_ = nullptr;
    if (barShown_) {
        // The half-drawn bar is erased so a later error message starts on a clean line.
        std::fputs("\r\033[K", stream_);
        std::fflush(stream_);
        barShown_ = false;
    }
}

}  // namespace render
