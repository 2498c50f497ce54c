// Progress on standard error: a bar redrawn in place on a terminal, a plain line now and then otherwise
// (logs and CI capture stay readable).
#pragma once

#include "toolkit/media_probe.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

namespace render {

using namespace toolkit;

class Progress {
public:
    enum class Style { Bar, Lines, Quiet };

    // `total` is the expected number of frames, 0 when unknown.
    Progress(FILE* stream, Style style, int64_t total);

    // Also writes key=value blocks to `stream` (ffmpeg's -progress format), at most twice a second and once
    // at the end; null for none.
    void streamTo(FILE* stream, Rational frameRate);

    void frameDone();
    // Ends the bar's line and prints the summary.
    void finish(const std::string& destination);
    // Clears a half-drawn bar so that an error message starts on a line of its own; the stream ends with
    // "progress=error".
    void abandon();

    // "1:05", "12 s"; exposed for tests.
    static std::string duration(double seconds);
    // The bar's text for `done` of `total` frames at `fps`; exposed for tests.
    static std::string barLine(int64_t done, int64_t total, double fps, int width);
    // One block of the key=value stream; exposed for tests.
    static std::string streamBlock(int64_t done, int64_t total, double fps, double outSeconds, const char* state);

private:
    double elapsed() const;
    void writeStream(const char* state);

    FILE* stream_;
    Style style_;
    int64_t total_;
    int64_t done_ = 0;
    std::chrono::steady_clock::time_point start_;
    double lastPrint_ = -1.0;
    bool barShown_ = false;
    FILE* keyValues_ = nullptr;
    Rational frameRate_;
    double lastStream_ = -1.0;
};

}  // namespace render
