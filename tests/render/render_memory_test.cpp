// A long render holds no more memory than a short one: the queues between the stages are bounded, frame
// buffers go round instead of piling up, and nothing is kept per frame. Runs the render in this process so
// that its peak resident memory can be read; ffmpeg runs in processes of its own and does not count.
#include "render_job.h"
#include "resident_memory.h"

#include <filesystem>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Growth allowed between the short and the long render, for allocator pages and Mesa's caches settling. A
// render that kept every frame of the long one would grow by 1500 × 57.6 kB = 86 MB; one that leaked a
// kilobyte a frame, by 1.5 MB more than the short one.
constexpr int64_t kMemorySlack = 4 << 20;

int64_t peakResidentBytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<int64_t>(usage.ru_maxrss) * 1024;
}

TEST(RenderMemory, LongRenderPeaksNoHigherThanAShortOne) {
    if (!painttest::residentMemoryTellsLeaks())
        GTEST_SKIP() << "the sanitizers' quarantine and shadow memory hide what this measures; LeakSanitizer "
                        "checks the same render for leaks instead";
    char pattern[] = "/tmp/morvanith-render-memory-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;

    render::RenderOptions options;
    options.size = render::FrameSize{160, 90};
    options.quiet = true;
    options.preset = "ultrafast";
    options.output = folder + "/short.mp4";
    options.frames = 200;
    const render::RenderReport shortRun = render::runRender(options);
    ASSERT_EQ(shortRun.frames, 200);
    const int64_t afterShort = peakResidentBytes();
    const int64_t residentAfterShort = painttest::residentBytes();

    options.output = folder + "/long.mp4";
    options.frames = 1700;
    const render::RenderReport longRun = render::runRender(options);
    ASSERT_EQ(longRun.frames, 1700);
    const int64_t afterLong = peakResidentBytes();
    const int64_t residentAfterLong = painttest::residentBytes();
    std::error_code cleanupError;  // a scratch folder left behind is harmless
    std::filesystem::remove_all(folder, cleanupError);

    EXPECT_LE(afterLong - afterShort, kMemorySlack) << "peak grew from " << afterShort << " to " << afterLong;
    EXPECT_LE(residentAfterLong - residentAfterShort, kMemorySlack)
        << "resident memory after the render grew from " << residentAfterShort << " to " << residentAfterLong;
}

}  // namespace
