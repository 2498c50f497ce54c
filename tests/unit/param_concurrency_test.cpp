// Host parameter calls arrive on the host's thread while the render thread reads and writes the same
// instance. Run under ThreadSanitizer this shows the absence of data races; in any build it checks
// that every value a reader sees is one that was written whole.
#include "probe_effect.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace unit {
namespace {

constexpr int kIterations = 20000;

bool oneOf(float v, std::initializer_list<float> allowed)
{
    for (float a : allowed)
        if (bitsOf(v) == bitsOf(a))
            return true;
    return false;
}

TEST(ParamConcurrency, HostWritesAndRenderReadsNeverSeeTornValues)
{
    ffgl::noteHostUsesRanges();  // floats cross in parameter units, so the written values are stored as is
    ProbeEffect effect(probeDescriptor());
    const std::string shortText(300, 'a');
    const std::string longText(5000, 'b');
    const std::string longKept(4096, 'b');

    std::atomic<int> ready{0};
    auto waitForBoth = [&ready] {
        ready.fetch_add(1);
        while (ready.load() < 2) {
        }
    };

    int hostMismatches = 0;
    int hostFailures = 0;
    std::thread host([&] {
        waitForBoth();
        for (int i = 0; i < kIterations; ++i) {
            const bool odd = (i & 1) != 0;
            hostFailures += effect.setFloatParameter(hGain, odd ? 2.5f : 0.25f) != ffgl::kSuccess;
            hostFailures += effect.setFloatParameter(hTintSat, odd ? 0.75f : 0.5f) != ffgl::kSuccess;
            hostFailures += effect.setFloatParameter(hFire, odd ? 0.0f : 1.0f) != ffgl::kSuccess;
            hostFailures += effect.setTextParameter(hLabel, odd ? longText.c_str() : shortText.c_str())
                            != ffgl::kSuccess;
            // The host's own reads of what the render thread writes.
            if (!oneOf(effect.getFloatParameter(hSteps), {3.0f, 4.0f, 6.0f}))
                ++hostMismatches;
            const std::string shown = effect.getParameterDisplay(hSteps);
            if (shown != "3" && shown != "4" && shown != "6")
                ++hostMismatches;
            GetParamEventsStruct query{0, nullptr};
            effect.collectParamEvents(query);
            ParamEventStruct events[4] = {};
            GetParamEventsStruct copy{4, events};
            effect.collectParamEvents(copy);
            for (FFUInt32 e = 0; e < copy.numEvents; ++e)
                if (events[e].ParameterNumber != hSteps || events[e].eventFlags != ffgl::kEventValue)
                    ++hostMismatches;
        }
    });

    int renderMismatches = 0;
    int fired = 0;
    std::thread render([&] {
        waitForBoth();
        for (int i = 0; i < kIterations; ++i) {
            if (!oneOf(effect.values[kGain], {0.25f, 2.5f}))
                ++renderMismatches;
            if (!oneOf(effect.getFloatParameter(hGain), {0.25f, 2.5f}))
                ++renderMismatches;
            if (!oneOf(effect.colors[kTint * 4 + 1], {1.0f, 0.5f, 0.75f}))
                ++renderMismatches;
            const std::string text = effect.paramText(kLabel);
            if (text != "hello" && text != shortText && text != longKept)
                ++renderMismatches;
            fired += effect.eventFired(kFire);
            effect.setParamValue(kSteps, (i & 1) != 0 ? 4.0f : 6.0f);
        }
    });
    host.join();
    render.join();

    EXPECT_EQ(hostFailures, 0);
    EXPECT_EQ(hostMismatches, 0);
    EXPECT_EQ(renderMismatches, 0);
    // Every 0 → 1 write was one rising edge; the render thread consumed some of them in batches.
    EXPECT_EQ(effect.risingEdges(kFire), kIterations / 2);
    EXPECT_LE(fired, kIterations / 2);
    fired += effect.eventFired(kFire);
    EXPECT_GE(fired, 1);
    EXPECT_FALSE(effect.eventFired(kFire));
    EXPECT_EQ(effect.paramText(kLabel), longKept);
    EXPECT_EQ(effect.values[kGain].load(), 2.5f);
}

} // namespace
} // namespace unit
