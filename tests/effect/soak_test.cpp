// Long runs at small sizes: thousands of frames across size and quality changes, instances made and destroyed
// through plugMain, instances whose build fails. No GL object outlives its use, no GL error is left to the
// host after any frame, and resident memory stays flat once everything has been seen once.

#include "case_name.h"
#include "gl_entry_swap.h"
#include "gl_readback.h"
#include "output_checks.h"
#include "paint_fixture.h"
#include "resident_memory.h"


namespace painttest {
namespace {

using namespace morvanith;

// Growth allowed after the warm-up, for allocator pages not handed back at once and Mesa's caches settling
// (up to 0.9 MB seen over 160 instance cycles, none over 3600 frames). A leak of 600 bytes a frame, or of
// 13 kB an instance, would exceed it.
constexpr int64_t kMemorySlack = 2 << 20;

void expectFlat(int64_t warm, int64_t now) {
    if (!residentMemoryTellsLeaks()) return;
    ASSERT_GT(warm, 0) << "resident memory cannot be read";
    EXPECT_LE(now - warm, kMemorySlack) << "resident memory grew from " << warm << " to " << now << " bytes";
}

struct Viewport {
    int width, height;
};
const Viewport kViewports[] = {{16, 16}, {40, 30}, {33, 17}, {64, 36}, {25, 49}};
const float kQualities[] = {0.0f, 1.0f, 3.0f, 2.0f, 7.0f};

class Soak : public PaintEffectTest {
protected:
    void SetUp() override {
        PaintEffectTest::SetUp();
        if (HasFatalFailure()) return;
        in = &input(64, 49, paintedScene(64, 49));
        for (const Viewport& v : kViewports) targets.push_back(&target(v.width, v.height, ffglhost::ColourFormat::RGBA8));
    }

    // One frame, and the GL error state the host finds afterwards.
    ::testing::AssertionResult frame(const PaintInstance& paint, size_t viewport, double seconds = 1.0 / 60.0) {
        const FFUInt32 result = paint.frameAfter(seconds, *in, *targets[viewport]);
        const GLenum error = glGetError();
        if (result != ffgl::kSuccess) return ::testing::AssertionFailure() << "the frame failed";
        if (error != GL_NO_ERROR) return ::testing::AssertionFailure() << "GL error 0x" << std::hex << error;
        return ::testing::AssertionSuccess();
    }

    const ffglhost::InputTexture* in = nullptr;
    std::vector<const ffglhost::HostFramebuffer*> targets;
};

TEST_F(Soak, ThousandsOfFramesAcrossSizesAndQualities) {
    PaintInstance paint = instance(16, 16);
    paint.apply(stillParameters().with({{kFlow, 0.8f}, {kEdgeFollow, 0.5f}, {kRefresh, 0.1f}, {kDetailKeep, 0.35f},
                                         {kSmear, 0.5f}, {kBristle, 0.4f}, {kImpasto, 0.4f}, {kFade, 0.02f},
                                         {kBeatReveal, 2.0f}, {kRevealAmount, 0.6f}, {kAudioFlow, 1.0f}}));
    paint.setLowAudio(0.3f);
    // Size changes every 7 frames and quality changes every 11 so that they meet in every combination.
    auto run = [&](int first, int last) {
        for (int index = first; index < last; ++index) {
            if (index % 11 == 0) paint.set(kQuality, kQualities[size_t(index / 11) % std::size(kQualities)]);
            if (index % 500 == 499) paint.fireReset();
            ASSERT_TRUE(frame(paint, size_t(index / 7) % std::size(kViewports))) << "frame " << index;
        }
    };
    run(0, 400);
    const ObjectCensus settled = takeCensus();
    const int64_t warm = residentBytes();
    for (int checkpoint = 400; checkpoint < 4000; checkpoint += 400) {
        run(checkpoint, checkpoint + 400);
        const ObjectCensus now = takeCensus();
        ASSERT_TRUE(now == settled) << "after " << checkpoint + 400 << " frames: " << describe(now)
                                    << "; settled at " << describe(settled);
    }
    expectFlat(warm, residentBytes());
    EXPECT_TRUE(isSanePicture(readFramebufferFloat(*targets[0]), 1.0 / 255.0));
}

TEST_F(Soak, InstancesComeAndGoThroughPlugMain) {
    const ObjectCensus baseline = takeCensus();
    int64_t warm = 0;
    for (int cycle = 0; cycle < 200; ++cycle) {
        if (cycle == 40) warm = residentBytes();  // RSS settles within the first few dozen
        PaintInstance paint = instance(40, 30);
        paint.apply(stillParameters().with({{kFlow, 0.5f}, {kBristle, 0.3f}, {kQuality, float(cycle % 4)}}));
        for (int index = 0; index < 6; ++index)
            ASSERT_TRUE(frame(paint, size_t(index / 3 + cycle) % std::size(kViewports))) << "cycle " << cycle;
        ASSERT_EQ(paint.deinstantiate(), ffgl::kSuccess);
        ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << "after deinstantiating in cycle " << cycle;
        const ObjectCensus after = takeCensus();
        ASSERT_TRUE(after == baseline) << "cycle " << cycle << " left " << describe(after) << "; before any: "
                                       << describe(baseline);
    }
    expectFlat(warm, residentBytes());
}

// Linking fails for the program whose link status is asked for the n-th time since the stub went in: the
// framework's blit program first, then the flow pass, then the look pass.
int linkStatusQueries = 0;
int failingQuery = 0;
PFNGLGETPROGRAMIVPROC realGetProgramiv = nullptr;

void GLAD_API_PTR failOneLink(GLuint program, GLenum parameter, GLint* value) {
    realGetProgramiv(program, parameter, value);
    if (parameter == GL_LINK_STATUS && ++linkStatusQueries == failingQuery) *value = GL_FALSE;
}

struct FailedLink {
    const char* name;
    int query;
};

std::ostream& operator<<(std::ostream& out, const FailedLink& c) { return out << c.name; }

class FailedBuild : public Soak, public ::testing::WithParamInterface<FailedLink> {};

TEST_P(FailedBuild, LeavesTheInputShowingAndNothingBehind) {
    const FailedLink& c = GetParam();
    const std::vector<uint8_t> pixels = paintedScene(16, 16);
    const auto& plainInput = input(16, 16, pixels);
    const ObjectCensus baseline = takeCensus();
    for (int round = 0; round < 3; ++round) {
        PaintInstance paint = instance(16, 16);
        paint.apply(stillParameters().with({{kFlow, 1.0f}, {kImpasto, 1.0f}}));
        {
            SwappedGLEntry<PFNGLGETPROGRAMIVPROC> stub(glad_glGetProgramiv, &failOneLink);
            realGetProgramiv = stub.real();
            linkStatusQueries = 0;
            failingQuery = c.query;
            ASSERT_EQ(paint.frameAfter(0.05, plainInput, *targets[0]), ffgl::kSuccess);
        }
        for (int index = 0; index < 3; ++index) {
            ASSERT_EQ(paint.frameAfter(0.05, plainInput, *targets[0]), ffgl::kSuccess);
            ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
            if (c.query == 1) {
                const std::vector<uint8_t> transparent(pixels.size(), 0);
                EXPECT_EQ(ffglhost::readPixelsRGBA8(*targets[0]), transparent)
                    << c.name << ": without a blit program the output is cleared";
            } else {
                EXPECT_EQ(ffglhost::readPixelsRGBA8(*targets[0]), pixels) << c.name << ": the input must show";
            }
        }
        EXPECT_EQ(paint.view().flowProgram(), 0u) << c.name << ": the effect's programs are released at once";
        EXPECT_EQ(paint.view().lookProgram(), 0u) << c.name;
        ASSERT_EQ(paint.deinstantiate(), ffgl::kSuccess);
        const ObjectCensus after = takeCensus();
        ASSERT_TRUE(after == baseline) << c.name << ", round " << round << ": " << describe(after)
                                       << "; before: " << describe(baseline);
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, FailedBuild,
                         ::testing::Values(FailedLink{"blit program", 1}, FailedLink{"flow program", 2},
                                           FailedLink{"look program", 3}),
                         [](const auto& info) { return caseName(info.param.name); });

}  // namespace
}  // namespace painttest
