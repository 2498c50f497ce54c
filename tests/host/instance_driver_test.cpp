// The host core both tools drive instances through, against the probe plug-in (a file of its own, loaded as
// any plug-in is), in a headless context: presses last one frame, what the probe changes itself is read back
// whole, its display names, visibility and option lists follow its events, its buffer gets the whole spectrum.
#include "gl_fixture.h"

#include "ffglhost/host_frame.h"
#include "ffglhost/host_framebuffer.h"
#include "ffglhost/instance_driver.h"
#include "ffglhost/plugin_log.h"
#include "ffglhost/spectrum_resampling.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The probe's parameters, by index.
enum : FFUInt32 { kHue, kSaturation, kBrightness, kAlpha, kFail, kCaption, kPattern, kReset, kShape, kSpectrum };

class InstanceDriverTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        // The probe is a separately built file found through the PROBE_PLUGIN environment
        // variable. It is loaded by path through the same open call any plug-in goes through.
        const char* file = std::getenv("PROBE_PLUGIN");
        ASSERT_NE(file, nullptr) << "PROBE_PLUGIN names the probe plug-in";
        std::string error;
        plugin = ffglhost::PluginLibrary::open(file, error);
        ASSERT_NE(plugin, nullptr) << error;
        // The log is routed before initialise and before the driver creates its instance. That way
        // the messages written then, such as "created an instance", land in log.
        ffglhost::routePluginLog(*plugin, [this](const std::string& message) { log.push_back(message); });
        ASSERT_EQ(plugin->initialise(), ffgl::kSuccess);
        // Creates the driver for a 16x16 viewport with host name, version and a sample rate of
        // 44100. The spectrum test derives its bin width from that rate.
        driver = ffglhost::InstanceDriver::create(*plugin, ffglhost::readParameters(*plugin), 16, 16,
                                                  {"test-host", "9.8.7", 44100});
        ASSERT_NE(driver, nullptr);
        target = ffglhost::createHostFramebuffer(16, 16);
    }
    // Teardown runs in reverse of setup. The driver and its instance go first, then the plug-in is
    // deinitialised. The log route is dropped before the library is released.
    void TearDown() override {
        ffglhost::releaseHostFramebuffer(target);
        driver.reset();
        // GoogleTest runs TearDown even when SetUp failed early, so plugin may be null here.
        if (plugin) plugin->deinitialise();
        ffglhost::dropPluginLog();
        plugin.reset();
        GLTest::TearDown();
    }
    // One frame is beforeFrame, then processFrame with no input, then afterFrame. The tests rely
    // on this order, for example a press made before frame() reading as released after it.
    void frame(const ffglhost::FrameCalls& calls = {}) {
        driver->beforeFrame(calls);
        ASSERT_EQ(ffglhost::processFrame(*plugin, driver->id(), nullptr, target), ffgl::kSuccess);
        driver->afterFrame();
    }
    bool logged(const std::string& message) const {
        for (const std::string& line : log)
            if (line == message) return true;
        return false;
    }

    std::unique_ptr<ffglhost::PluginLibrary> plugin;
    std::unique_ptr<ffglhost::InstanceDriver> driver;
    ffglhost::HostFramebuffer target;
    std::vector<std::string> log;
};

// Each press must reach the plug-in for exactly one frame. The probe's caption display name counts
// presses, so "Caption 3" appears on the third pass only if every earlier press was released in
// time.
TEST_F(InstanceDriverTest, APressIsReleasedAfterOneFrameSoTheNextOneCounts) {
    for (int press = 1; press <= 3; ++press) {
        driver->press(kReset);
        frame();
        EXPECT_EQ(driver->value(kReset), 0.0f) << "press " << press << " still held";
        EXPECT_EQ(driver->records()[kCaption].displayName, "Caption " + std::to_string(press));
    }
}

TEST_F(InstanceDriverTest, AColourThePlugInChangesIsReadBackWhole) {
    driver->press(kReset);
    frame();
    // The probe reports the change on the hue alone.
    EXPECT_FLOAT_EQ(driver->value(kHue), 0.25f);
    // Saturation, brightness and alpha are checked even though only hue was reported, together
    // with the display text "0.50" for saturation 0.5.
    EXPECT_FLOAT_EQ(driver->value(kSaturation), 0.5f);
    EXPECT_FLOAT_EQ(driver->value(kBrightness), 0.75f);
    EXPECT_FLOAT_EQ(driver->value(kAlpha), 1.0f);
    EXPECT_EQ(driver->display(kSaturation), "0.50");
    EXPECT_EQ(driver->valuesChangedByPlugin(), 1u);
}

TEST_F(InstanceDriverTest, NamesVisibilityAndOptionsFollowThePlugInsEvents) {
    EXPECT_EQ(ffglhost::labelOf(driver->records()[kCaption]), "Caption");
    EXPECT_EQ(driver->records()[kShape].elements.size(), 2u);
    // The generation is sampled before the press, so the later check shows that it grows when
    // names, visibility or options change.
    const uint64_t before = driver->metadataGeneration();
    driver->press(kReset);
    frame();
    const std::vector<ffglhost::ParameterRecord>& records = driver->records();
    EXPECT_EQ(ffglhost::labelOf(records[kCaption]), "Caption 1");
    EXPECT_EQ(records[kPattern].visibility, 0u);
    ASSERT_EQ(records[kShape].elements.size(), 3u);
    EXPECT_EQ(records[kShape].elements[2].name, "Shape 1");
    EXPECT_GT(driver->metadataGeneration(), before);
    // A second press toggles the pattern's visibility back to shown.
    driver->press(kReset);
    frame();
    EXPECT_EQ(driver->records()[kPattern].visibility, 1u) << "shown again";
}

// At 44100 / 4096 ≈ 10.77 Hz per bin, 5 kHz falls in bin 464. Spread over 64 elements, each
// element spans 2048 / 64 = 32 bins, and 464 / 32 = 14.5 puts the peak in element 14.
TEST_F(InstanceDriverTest, TheSpectrumIsFittedToTheBuffer) {
    std::vector<float> bins(2048, 0.0f);
    bins[464] = 1.0f;  // 5 kHz at 44100 / 4096 Hz per bin
    frame({0.0, std::nullopt, bins.data(), bins.size()});
    ASSERT_EQ(driver->lastSpectrum().size(), 64u);
    // The element is read from the plug-in itself, not from the driver's copy. Note that this
    // getter takes the instance last.
    EXPECT_EQ(plugin->parameterElementValue(kSpectrum, 14, driver->id()), 1.0f);
    EXPECT_TRUE(logged("loudest FFT element 14"));
}

TEST_F(InstanceDriverTest, ThePlugInsLogArrivesAndItLearnsWhoHostsIt) {
    EXPECT_TRUE(logged("created an instance"));
    EXPECT_TRUE(logged("host test-host 9.8.7"));
}

TEST(SpectrumResampling, EveryBufferSizeSpansTheWholeSpectrum) {
    const struct {
        const char* name;
        size_t binCount;
        size_t loudBin;
        size_t count;
        size_t loudElement;
    } cases[] = {
        {"same size", 2048, 464, 2048, 464},    {"64 elements, 5 kHz", 2048, 464, 64, 14},
        {"64 elements, top bin", 2048, 2047, 64, 63}, {"3 elements", 2048, 1500, 3, 2},
        {"more elements than bins", 4, 1, 8, 2},
    };
    for (const auto& c : cases) {
        // The background is 0.1 and the output starts at -1, so an element never written shows up
        // as wrong. The loud elements must read 0.9: an average over 32 bins would give (31*0.1 +
        // 0.9) / 32 = 0.125.
        std::vector<float> bins(c.binCount, 0.1f);
        bins[c.loudBin] = 0.9f;
        std::vector<float> out(c.count, -1.0f);
        ffglhost::resampleSpectrum(bins.data(), bins.size(), out.data(), out.size());
        for (size_t element = 0; element < c.count; ++element) {
            const bool loud = element == c.loudElement || (c.count > c.binCount && element == c.loudElement + 1);
            EXPECT_FLOAT_EQ(out[element], loud ? 0.9f : 0.1f) << c.name << ", element " << element;
        }
    }
}

}  // namespace
