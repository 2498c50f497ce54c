// Once an instance has drawn its first frame, a frame must not touch the heap: hosts run dozens of
// effects at 60 fps and an allocator stall shows as a dropped frame. Counting allocations means replacing
// the global operator new, which is why this lives in an executable of its own.
#include "paint_fixture.h"

#include "effect/morvanith_params.h"
#include "manual_clock.h"

#include <cstdlib>
#include <new>

namespace {
// Only allocations made on the test thread while a frame runs count: llvmpipe's own threads are not ours.
thread_local bool countingFrame = false;
unsigned long long frameAllocations = 0;
} // namespace

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new(std::size_t size)
{
    if (countingFrame)
        ++frameAllocations;
    if (void* block = std::malloc(size ? size : 1))
        return block;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
// Libraries pair the nothrow forms with plain delete (LLVM in Mesa does), so they must come from malloc too: left
// to the sanitizers, they would be AddressSanitizer's own, and freeing them here a reported mismatch.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    if (countingFrame)
        ++frameAllocations;
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return ::operator new(size, tag); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }

namespace painttest {
namespace {

using morvanith::Row;

// What a host may do between frames while the effect keeps running.
struct Traffic {
    const char* name;
    void (*between)(const PaintInstance& paint, int frame);
};

const Traffic kTraffic[] = {
    {"steady frames", [](const PaintInstance&, int) {}},
    {"beat and spectrum updates",
     [](const PaintInstance& paint, int frame) {
         paint.setBeat(128.0f, static_cast<float>(frame % 16) / 16.0f);
         paint.setLowAudio(static_cast<float>(frame % 5) / 4.0f);
     }},
    {"style changes and resets",
     [](const PaintInstance& paint, int frame) {
         paint.set(morvanith::kStyle, static_cast<float>(1 + frame % 10));
         if (frame % 7 == 0)
             paint.fireReset();
     }},
    {"beat reveal and audio flow on",
     [](const PaintInstance& paint, int frame) {
         paint.set(morvanith::kBeatReveal, 2.0f);
         paint.set(morvanith::kAudioFlow, 1.5f);
         paint.setLowAudio(frame % 2 ? 0.8f : 0.0f);
     }},
};

class FrameAllocationTest : public PaintEffectTest {
protected:
    // One frame, with only the plug-in's own work counted.
    unsigned long long countedFrame(const PaintInstance& paint, ProcessOpenGLStruct& record,
                                    const ffglhost::HostFramebuffer& out)
    {
        ManualClock::advanceSeconds(1.0 / 60.0);
        ffglhost::bindAsHostTarget(out);
        const unsigned long long before = frameAllocations;
        countingFrame = true;
        const FFUInt32 result = paint.plugin().processOpenGL(paint.id(), record);
        countingFrame = false;
        EXPECT_EQ(result, ffgl::kSuccess);
        return frameAllocations - before;
    }
};

TEST_F(FrameAllocationTest, FramesAfterTheFirstAllocateNothing)
{
    const ffglhost::InputTexture& in = input(32, 18, paintedScene(32, 18));
    const ffglhost::HostFramebuffer& out = target(32, 18, ffglhost::ColourFormat::RGBA8);
    for (const Traffic& traffic : kTraffic) {
        SCOPED_TRACE(traffic.name);
        std::optional<PaintInstance> paint(instance(32, 18));
        FFGLTextureStruct inputRecord = in.ffgl;
        FFGLTextureStruct* inputs[] = {&inputRecord};
        ProcessOpenGLStruct record{1, inputs, out.framebuffer};

        // The counter must see the plug-in at all: the first frame builds programs and caches names.
        EXPECT_GT(countedFrame(*paint, record, out), 0u);
        for (int warmUp = 0; warmUp < 3; ++warmUp)
            countedFrame(*paint, record, out);

        unsigned long long allocations = 0;
        for (int frame = 0; frame < 40; ++frame) {
            traffic.between(*paint, frame);
            allocations += countedFrame(*paint, record, out);
        }
        EXPECT_EQ(allocations, 0u);
        paint->deinstantiate();
    }
}

} // namespace
} // namespace painttest
