// Calls addressed to one instance: lifecycle, frame records, parameter values, events and host information.
#include "fake_plugin_fixture.h"

#include "ffglhost/plugin_instance.h"

#include <string>
#include <vector>

namespace {

using ffglhost::PluginInstance;

// Instance tests work on one live instance; it is always given back before the fixture checks for leftovers.
class FakeInstanceTest : public FakePluginTest {
protected:
    // Each test gets a 64x32 instance. If instantiation fails, the ASSERT leaves id null, and
    // TearDown skips giving it back.
    void SetUp() override {
        FakePluginTest::SetUp();
        auto created = plugin->instantiateGL(viewport(64, 32));
        ASSERT_TRUE(created);
        id = *created;
    }
    // EXPECT rather than ASSERT, so the base TearDown still runs its leftover check when giving
    // the instance back fails.
    void TearDown() override {
        if (id) {
            EXPECT_EQ(plugin->deinstantiateGL(id), ffgl::kSuccess);
        }
        FakePluginTest::TearDown();
    }
    // Casting the ID to the fake's own record lets tests read what the plug-in received. This
    // holds only for the fake and only while id is live.
    fake::Instance& seen() const { return *static_cast<fake::Instance*>(id); }

    FFInstanceID id = nullptr;
};

TEST_F(FakePluginTest, RefusedInstantiationIsNoInstance) {
    // The fake refuses as the SDK does, with the pointer value 0xFFFFFFFF rather than null.
    const FFGLViewportStruct empty = viewport(0, 0);
    // The raw call returns the fail code as a pointer value. Both wrappers must treat that value
    // as a refusal, not as an instance ID.
    const FFMixed raw = plugin->call(ffgl::kInstantiateGL, ffglhost::mixedFromPointer(&empty));
    ASSERT_EQ(reinterpret_cast<uintptr_t>(raw.PointerValue), uintptr_t{ffgl::kFail});
    EXPECT_EQ(plugin->instantiateGL(empty), std::nullopt);
    EXPECT_EQ(PluginInstance::instantiate(*plugin, empty), std::nullopt);
    EXPECT_EQ(fake::observations().liveInstances, 0);
}

// PluginInstance owns its instance and gives it back when destroyed. Moving it leaves the source
// with a null id, so the count stays 1, and only the moved-to object gives the instance back at
// the end of the block.
TEST_F(FakePluginTest, ScopedInstanceIsGivenBackOnce) {
    {
        auto instance = PluginInstance::instantiate(*plugin, viewport(8, 8));
        ASSERT_TRUE(instance);
        EXPECT_EQ(fake::observations().liveInstances, 1);
        PluginInstance moved = std::move(*instance);
        EXPECT_EQ(instance->id(), nullptr);
        EXPECT_EQ(fake::observations().liveInstances, 1);
    }
    EXPECT_EQ(fake::observations().liveInstances, 0);

    auto early = PluginInstance::instantiate(*plugin, viewport(8, 8));
    ASSERT_TRUE(early);
    // Giving back early clears the id, so the second call has nothing to give back and returns
    // kFail.
    EXPECT_EQ(early->deinstantiate(), ffgl::kSuccess);
    EXPECT_EQ(early->deinstantiate(), ffgl::kFail) << "nothing left to give back";
    EXPECT_EQ(fake::observations().liveInstances, 0);
}

TEST_F(FakeInstanceTest, InstantiationPassesTheViewport) {
    EXPECT_EQ(seen().viewport.width, 64u);
    EXPECT_EQ(seen().viewport.height, 32u);
}

TEST_F(FakeInstanceTest, FrameRecordCarriesInputsAndHostFramebuffer) {
    // The fields are, in order: Width 16, Height 8, HardwareWidth 32, HardwareHeight 16, Handle 7.
    FFGLTextureStruct first{16, 8, 32, 16, 7};
    // Two input slots, the second null. The 42 is the host framebuffer name and must arrive
    // unchanged.
    ASSERT_EQ(plugin->processOpenGL(id, {&first, nullptr}, 42), ffgl::kSuccess);
    EXPECT_EQ(seen().frames, 1);
    EXPECT_EQ(seen().lastHostFbo, 42u);
    ASSERT_EQ(seen().lastInputs.size(), 2u);
    ASSERT_TRUE(seen().lastInputs[0].present);
    const FFGLTextureStruct& passed = seen().lastInputs[0].texture;
    EXPECT_EQ(passed.Width, 16u);
    EXPECT_EQ(passed.Height, 8u);
    EXPECT_EQ(passed.HardwareWidth, 32u);
    EXPECT_EQ(passed.HardwareHeight, 16u);
    EXPECT_EQ(passed.Handle, 7u);
    // A null entry arrives as an absent slot, not as a zeroed texture record.
    EXPECT_FALSE(seen().lastInputs[1].present);

    // An empty input list replaces the previous frame's inputs rather than keeping them.
    ASSERT_EQ(plugin->processOpenGL(id, {}, 0), ffgl::kSuccess);
    EXPECT_TRUE(seen().lastInputs.empty());
}

TEST_F(FakeInstanceTest, FloatParametersTravelAsBits) {
    // Floats travel as raw bits, so exact equality must hold. Going through an integer would turn
    // 3.25 into 3 and 1e-20 into 0, and -1.0 checks the sign.
    const float values[] = {0.0f, 3.25f, -1.0f, 1e-20f};
    for (float value : values) {
        ASSERT_EQ(plugin->setFloatParameter(id, fake::kGain, value), ffgl::kSuccess);
        EXPECT_EQ(seen().values[fake::kGain], value);
        EXPECT_EQ(plugin->floatParameter(id, fake::kGain), std::optional<float>(value));
    }
    // kParameterCount is one past the last index, so setting it fails and reading it gives
    // nullopt.
    EXPECT_EQ(plugin->setFloatParameter(id, fake::kParameterCount, 1.0f), ffgl::kFail);
    EXPECT_EQ(plugin->floatParameter(id, fake::kParameterCount), std::nullopt);
}

TEST_F(FakeInstanceTest, TextParametersTravelAsPointers) {
    ASSERT_EQ(plugin->setTextParameter(id, fake::kCaption, "night drive"), ffgl::kSuccess);
    EXPECT_EQ(seen().caption, "night drive");
    EXPECT_EQ(plugin->textParameter(id, fake::kCaption), std::optional<std::string>("night drive"));
    // A null text is accepted and reads back as an empty string.
    ASSERT_EQ(plugin->setTextParameter(id, fake::kCaption, nullptr), ffgl::kSuccess);
    EXPECT_EQ(plugin->textParameter(id, fake::kCaption), std::optional<std::string>(""));
}

TEST_F(FakeInstanceTest, DisplayAndDisplayName) {
    ASSERT_EQ(plugin->setFloatParameter(id, fake::kGain, 2.5f), ffgl::kSuccess);
    // The display text shows 2.5 with two decimals.
    EXPECT_EQ(plugin->parameterDisplay(id, fake::kGain), std::optional<std::string>("2.50"));
    EXPECT_EQ(plugin->parameterDisplayName(id, fake::kGain), std::optional<std::string>("Gain (dB)"));
    // With a limit of 4, the same name comes back as its first four characters.
    EXPECT_EQ(plugin->parameterDisplayName(id, fake::kGain, 4), std::optional<std::string>("Gain"));
    // A parameter without a display name gives an empty string, unlike the nullopt given when
    // there is no instance.
    EXPECT_EQ(plugin->parameterDisplayName(id, fake::kMode), std::optional<std::string>(""));
}

TEST_F(FakePluginTest, DisplayWithoutInstanceIsNothingEvenAsThePointerValueFail) {
    const FFMixed raw = plugin->call(ffgl::kGetParameterDisplay, ffglhost::mixedFromUInt(fake::kGain));
    // Without an instance the raw answer is the fail code as a pointer. parameterDisplay must not
    // read that value as a string pointer.
    ASSERT_EQ(reinterpret_cast<uintptr_t>(raw.PointerValue), uintptr_t{ffgl::kFail});
    EXPECT_EQ(plugin->parameterDisplay(nullptr, fake::kGain), std::nullopt);
}

TEST_F(FakeInstanceTest, ElementValuesAreWrittenPerBin) {
    for (FFUInt32 bin = 0; bin < fake::kSpectrumBins; ++bin)
        ASSERT_EQ(plugin->setParameterElementValue(id, fake::kSpectrum, bin, 0.125f * float(bin)), ffgl::kSuccess);
    for (FFUInt32 bin = 0; bin < fake::kSpectrumBins; ++bin) {
        EXPECT_EQ(seen().spectrum[bin], 0.125f * float(bin));
        EXPECT_EQ(plugin->parameterElementValue(fake::kSpectrum, bin, id), std::optional<float>(0.125f * float(bin)));
    }
    // kSpectrumBins is one past the last bin and must be refused.
    EXPECT_EQ(plugin->setParameterElementValue(id, fake::kSpectrum, fake::kSpectrumBins, 1.0f), ffgl::kFail);
}

TEST_F(FakeInstanceTest, EventsAreCountedThenCollectedInBatches) {
    EXPECT_EQ(plugin->pendingParameterEventCount(id), std::optional<FFUInt32>(0u));
    plugin->setFloatParameter(id, fake::kGain, 1.0f);
    plugin->setFloatParameter(id, fake::kMode, 20.0f);
    plugin->setTextParameter(id, fake::kCaption, "x");
    EXPECT_EQ(plugin->pendingParameterEventCount(id), std::optional<FFUInt32>(3u));
    // Counting twice gives the same result, so a count never removes events.
    EXPECT_EQ(plugin->pendingParameterEventCount(id), std::optional<FFUInt32>(3u)) << "counting collects nothing";

    struct Batch {
        FFUInt32 capacity;
        std::vector<FFUInt32> parameters;
        FFUInt32 pendingAfter;
    };
    // Capacity 0 takes nothing. Capacity 1 takes the oldest event, for gain. Capacity 5 takes the
    // other two in the order they were set. A further take succeeds with an empty list rather than
    // failing.
    const Batch batches[] = {
        {0, {}, 3},
        {1, {fake::kGain}, 2},
        {5, {fake::kMode, fake::kCaption}, 0},
        {5, {}, 0},
    };
    for (const Batch& batch : batches) {
        const auto events = plugin->takeParameterEvents(id, batch.capacity);
        ASSERT_TRUE(events) << "capacity " << batch.capacity;
        std::vector<FFUInt32> parameters;
        for (const ParamEventStruct& event : *events) {
            parameters.push_back(event.ParameterNumber);
            // Every event carries the value flag, including the one from the text parameter.
            EXPECT_EQ(event.eventFlags, ffgl::kEventValue);
        }
        EXPECT_EQ(parameters, batch.parameters) << "capacity " << batch.capacity;
        EXPECT_EQ(plugin->pendingParameterEventCount(id), std::optional<FFUInt32>(batch.pendingAfter));
    }
}

TEST_F(FakeInstanceTest, HostInformationReachesTheInstance) {
    EXPECT_EQ(plugin->setBeatInfo(id, 128.0f, 0.75f), ffgl::kSuccess);
    EXPECT_EQ(seen().beat.bpm, 128.0f);
    EXPECT_EQ(seen().beat.barPhase, 0.75f);

    EXPECT_EQ(plugin->setHostInfo(id, "Test Host", "9.1"), ffgl::kSuccess);
    EXPECT_EQ(seen().hostName, "Test Host");
    EXPECT_EQ(seen().hostVersion, "9.1");

    EXPECT_EQ(plugin->setSampleRate(id, 48000), ffgl::kSuccess);
    EXPECT_EQ(seen().sampleRate, 48000u);

    // 12.5 is exact in double, so == holds.
    EXPECT_EQ(plugin->setTime(id, 12.5), ffgl::kSuccess);
    EXPECT_EQ(seen().time, 12.5);

    EXPECT_EQ(plugin->resize(id, viewport(320, 180)), ffgl::kSuccess);
    EXPECT_EQ(seen().viewport.width, 320u);
    EXPECT_EQ(seen().viewport.height, 180u);

    EXPECT_EQ(plugin->connect(id), ffgl::kSuccess);
    EXPECT_EQ(plugin->disconnect(id), ffgl::kSuccess);
    // Connects and disconnects are counted separately, one each.
    EXPECT_EQ(seen().connects, 1);
    EXPECT_EQ(seen().disconnects, 1);
}

TEST_F(FakeInstanceTest, InputStatusAndCapEnabling) {
    EXPECT_EQ(plugin->inputStatus(id, 0), ffgl::kInputInUse);
    // Inputs 0 through kInputs - 1 are in use, and kInputs itself is out of range.
    EXPECT_EQ(plugin->inputStatus(id, fake::kInputs - 1), ffgl::kInputInUse);
    EXPECT_EQ(plugin->inputStatus(id, fake::kInputs), ffgl::kFail);
    // Enabling top-left orientation is refused.
    EXPECT_EQ(plugin->enablePluginCap(id, ffgl::kCapTopLeftTextureOrientation), ffgl::kFail);
}

// With a null instance, calls returning a status give kFail and calls returning a value give
// nullopt.
TEST_F(FakePluginTest, InstanceCallsWithoutInstanceFail) {
    FFGLTextureStruct texture{1, 1, 1, 1, 1};
    EXPECT_EQ(plugin->processOpenGL(nullptr, {&texture}, 0), ffgl::kFail);
    EXPECT_EQ(plugin->setFloatParameter(nullptr, fake::kGain, 1.0f), ffgl::kFail);
    EXPECT_EQ(plugin->setBeatInfo(nullptr, 120.0f, 0.0f), ffgl::kFail);
    EXPECT_EQ(plugin->pendingParameterEventCount(nullptr), std::nullopt);
    EXPECT_EQ(plugin->takeParameterEvents(nullptr, 4), std::nullopt);
    EXPECT_EQ(plugin->parameterDisplayName(nullptr, fake::kGain), std::nullopt);
}

}  // namespace
