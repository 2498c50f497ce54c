// Progress on standard error: a bar redrawn in place on a terminal, a plain line now and then otherwise
// (logs and CI capture stay readable).
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

namespace render {

class Progress {
public:
    enum class Style { Bar, Lines, Quiet };

    // `total` is the expected number of frames, 0 when unknown.
    Progress(FILE* stream, Style style, int64_t total);

    void frameDone();
    // Ends the bar's line and prints the summary.
    void finish(const std::string& destination);
    // Clears a half-drawn bar so that an error message starts on a line of its own.
    void abandon();

    // "1:05", "12 s"; exposed for tests.
    static std::string duration(double seconds);
    // The bar's text for `done` of `total` frames at `fps`; exposed for tests.
    static std::string barLine(int64_t done, int64_t total, double fps, int width);

private:
    double elapsed() const;

    FILE* stream_;
    Style style_;
    int64_t total_;
    int64_t done_ = 0;
    std::chrono::steady_clock::time_point start_;
    double lastPrint_ = -1.0;
    bool barShown_ = false;
};

}  // namespace render
