// Instances of the built files in a real context: making and giving them back, what a new one holds,
// the answers that need one, and records a host forgot to fill in.
#include "log_recorder.h"
#include "pictures.h"
#include "plugin_gl_test.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace plugintest {
namespace {

using ffglhost::mixedFromPointer;
using ffglhost::mixedFromUInt;

// Host indices used below: 2 is Flow Scale with default 2.2, 17 is set to 0 to make the output
// equal the input, and 24 is the audio spectrum with 2048 elements; 25 is one past the last
// declared parameter.
constexpr FFUInt32 kMorvanithParameters = 25;
constexpr FFUInt32 kFlowScale = 2;
constexpr FFUInt32 kDryWet = 17;
constexpr FFUInt32 kAudioFft = 24;
constexpr FFUInt32 kSpectrumSize = 2048;

TEST_F(PluginGLTest, InstantiationWithoutViewportFailsAndLeavesLaterOnesPossible)
{
    // A null viewport pointer must yield kFail, and the library must still accept a proper
    // instantiation right afterwards.
    const FFMixed answer = plugin(PluginFile::Morvanith).call(ffgl::kInstantiateGL, mixedFromPointer(nullptr));
    EXPECT_EQ(answer.UIntValue, ffgl::kFail);
    EXPECT_NE(instantiate(PluginFile::Morvanith), nullptr);
}

TEST_F(PluginGLTest, InstancesComeAndGoRepeatedly)
{
    useRangedValues(PluginFile::Morvanith);
    const Pixels picture = testPicture(kFrameWidth, kFrameHeight);
    const auto& source = input(kFrameWidth, kFrameHeight, picture);
    const auto& output = target();
    const ffglhost::PluginLibrary& morvanith = plugin(PluginFile::Morvanith);
    for (int cycle = 0; cycle < 3; ++cycle) {
        SCOPED_TRACE("cycle " + std::to_string(cycle));
        FFInstanceID id = instantiate(PluginFile::Morvanith);
        ASSERT_NE(id, nullptr);
        // With this value at 0 the frame must reproduce the input, so each new instance is shown
        // to render, not merely to return success.
        ASSERT_EQ(morvanith.setFloatParameter(id, kDryWet, 0.0f), ffgl::kSuccess);
        EXPECT_EQ(frame(PluginFile::Morvanith, id, &source, output), ffgl::kSuccess);
        EXPECT_TRUE(picturesMatch(ffglhost::readPixelsRGBA8(output), picture, kFrameWidth, 1));
        EXPECT_EQ(deinstantiate(id), ffgl::kSuccess);
    }
}

TEST_F(PluginGLTest, NewInstanceHoldsTheDeclaredDefaultsAndNoEvents)
{
    useRangedValues(PluginFile::Morvanith);
    const ffglhost::PluginLibrary& morvanith = plugin(PluginFile::Morvanith);
    FFInstanceID id = instantiate(PluginFile::Morvanith);
    ASSERT_NE(id, nullptr);
    // Compares the raw 32-bit answers, so each value, float or not, must equal its default bit for
    // bit; a mismatch names the parameter, or "?" when it has no name.
    for (FFUInt32 index = 0; index < kMorvanithParameters; ++index) {
        const std::string name = morvanith.parameterName(index).value_or("?");
        const FFMixed value = morvanith.call(ffgl::kGetParameter, mixedFromUInt(index), id);
        const FFMixed declared = morvanith.call(ffgl::kGetParameterDefault, mixedFromUInt(index));
        EXPECT_EQ(value.UIntValue, declared.UIntValue) << "\"" << name << "\" differs from its declared default";
    }
    EXPECT_EQ(morvanith.pendingParameterEventCount(id), 0u);
}

TEST_F(PluginGLTest, InstancesKeepTheirOwnValues)
{
    useRangedValues(PluginFile::Morvanith);
    const ffglhost::PluginLibrary& morvanith = plugin(PluginFile::Morvanith);
    FFInstanceID first = instantiate(PluginFile::Morvanith);
    FFInstanceID second = instantiate(PluginFile::Morvanith);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(morvanith.setFloatParameter(first, kFlowScale, 7.5f), ffgl::kSuccess);
    ASSERT_EQ(morvanith.setParameterElementValue(first, kAudioFft, 5, 0.75f), ffgl::kSuccess);
    EXPECT_EQ(morvanith.floatParameter(first, kFlowScale), 7.5f);
    // The second instance and the prototype keep the declared 2.2 after the first instance moves
    // to 7.5.
    EXPECT_EQ(morvanith.floatParameter(second, kFlowScale), 2.2f);
    EXPECT_EQ(morvanith.parameterDefaultFloat(kFlowScale), 2.2f) << "the prototype's default moved";
    EXPECT_EQ(morvanith.parameterElementValue(kAudioFft, 5, first), 0.75f);
    // Spectrum elements are per instance too: 0.75 on the first, still 0 on the second and on the
    // prototype.
    EXPECT_EQ(morvanith.parameterElementValue(kAudioFft, 5, second), 0.0f);
    EXPECT_EQ(morvanith.parameterElementValue(kAudioFft, 5), 0.0f) << "the prototype's spectrum moved";
}

TEST_F(PluginGLTest, SpectrumElementsRoundTripThroughTheInstance)
{
    const ffglhost::PluginLibrary& morvanith = plugin(PluginFile::Morvanith);
    FFInstanceID id = instantiate(PluginFile::Morvanith);
    ASSERT_NE(id, nullptr);
    // The spectrum has 2048 elements when queried through the instance.
    EXPECT_EQ(morvanith.numParameterElements(kAudioFft, id), kSpectrumSize);
    for (FFUInt32 element : {FFUInt32(0), FFUInt32(5), kSpectrumSize - 1}) {
        // Values stay exact in float because 4096 is a power of two: element 5 gives 0.125 +
        // 5/4096 = 0.126220703125 and element 2047 gives 2559/4096, so EXPECT_EQ can compare them
        // directly.
        const float value = 0.125f + float(element) / 4096.0f;
        EXPECT_EQ(morvanith.setParameterElementValue(id, kAudioFft, element, value), ffgl::kSuccess) << element;
        EXPECT_EQ(morvanith.parameterElementValue(kAudioFft, element, id), value) << "element " << element;
    }
    // Index 2048 is one past the last element: the write fails and the read answers nothing.
    EXPECT_EQ(morvanith.setParameterElementValue(id, kAudioFft, kSpectrumSize, 1.0f), ffgl::kFail);
    EXPECT_EQ(morvanith.parameterElementValue(kAudioFft, kSpectrumSize, id), std::nullopt);
    // Index 25 is not a declared parameter, so an element write to it fails.
    EXPECT_EQ(morvanith.setParameterElementValue(id, kMorvanithParameters, 0, 1.0f), ffgl::kFail);
    // The spectrum reaches the effect only as elements: a plain write is accepted and changes nothing.
    EXPECT_EQ(morvanith.setFloatParameter(id, kAudioFft, 0.9f), ffgl::kSuccess);
    EXPECT_EQ(morvanith.floatParameter(id, kAudioFft), 0.0f);
    // Element 5 still holds what the loop wrote, so the plain write left the elements alone.
    EXPECT_EQ(morvanith.parameterElementValue(kAudioFft, 5, id), 0.125f + 5.0f / 4096.0f);
}

TEST_F(PluginGLTest, OptionElementsAnswerTheSameThroughAnInstance)
{
    const ffglhost::PluginLibrary& morvanith = plugin(PluginFile::Morvanith);
    FFInstanceID id = instantiate(PluginFile::Morvanith);
    ASSERT_NE(id, nullptr);
    struct OptionCase {
        FFUInt32 index;
        FFUInt32 count;
        FFUInt32 probe;
        const char* probeName;
    };
    // Each case gives a host index, its element count and one element to probe: index 0 has 11
    // elements, and element 3 is named Smoke.
    const OptionCase cases[] = {{0, 11, 3, "Smoke"}, {18, 5, 4, "1 Beat"}, {21, 4, 0, "Draft 640"}};
    for (const OptionCase& c : cases) {
        SCOPED_TRACE("host index " + std::to_string(c.index));
        EXPECT_EQ(morvanith.numParameterElements(c.index, id), c.count);
        EXPECT_EQ(morvanith.parameterElementName(c.index, c.probe, id), c.probeName);
        // An option element's value is its position as a float, for example 3.0 for Smoke.
        EXPECT_EQ(morvanith.parameterElementValue(c.index, c.probe, id), float(c.probe));
        // The count itself is one past the last element, so both name and value answer nothing.
        EXPECT_EQ(morvanith.parameterElementName(c.index, c.count, id), std::nullopt);
        EXPECT_EQ(morvanith.parameterElementValue(c.index, c.count, id), std::nullopt);
        // Each option parameter is reported visible (1) on the instance.
        EXPECT_EQ(morvanith.parameterVisibility(c.index, id), 1u);
    }
}

TEST_F(PluginGLTest, InputStatusCapabilitiesAndDisplayNameNeedAnInstance)
{
    const ffglhost::PluginLibrary& morvanith = plugin(PluginFile::Morvanith);
    FFInstanceID id = instantiate(PluginFile::Morvanith);
    ASSERT_NE(id, nullptr);
    // Only input 0 is in use; input 1 and the largest 32-bit index both fail.
    EXPECT_EQ(morvanith.inputStatus(id, 0), ffgl::kInputInUse);
    EXPECT_EQ(morvanith.inputStatus(id, 1), ffgl::kFail);
    EXPECT_EQ(morvanith.inputStatus(id, 0xFFFFFFFF), ffgl::kFail);
    EXPECT_EQ(morvanith.enablePluginCap(id, ffgl::kCapTopLeftTextureOrientation), ffgl::kFail);
    EXPECT_EQ(morvanith.pluginCaps(ffgl::kCapTopLeftTextureOrientation), 0u);

    // The display name is the parameter's name, copied as for the group: no terminator, cut at the
    // buffer, nothing for an undeclared index, and the rest of the buffer as the host left it.
    struct DisplayNameCase {
        FFUInt32 index;
        FFUInt32 bufferSize;
        FFUInt32 result;
        const char* written;
    };
    // Traced: index 2 with a 3-byte buffer gets Flo; with 10 bytes the ten-letter name fills the
    // buffer exactly, leaving no room for a terminator; index 25 succeeds and writes nothing; a
    // 0-byte buffer fails.
    const DisplayNameCase cases[] = {
        {kFlowScale, 24, ffgl::kSuccess, "Flow Scale"}, {kFlowScale, 3, ffgl::kSuccess, "Flo"},
        {kFlowScale, 10, ffgl::kSuccess, "Flow Scale"}, {0, 24, ffgl::kSuccess, "Style"},
        {kAudioFft, 24, ffgl::kSuccess, "Audio FFT"},   {kMorvanithParameters, 24, ffgl::kSuccess, ""},
        {kFlowScale, 0, ffgl::kFail, ""},
    };
    // Eight bytes lie past the declared buffer, so any write beyond maxToWrite shows up as a
    // changed #.
    constexpr size_t kCanaryBytes = 8;
    for (const DisplayNameCase& c : cases) {
        SCOPED_TRACE("host index " + std::to_string(c.index) + ", " + std::to_string(c.bufferSize) + "-byte buffer");
        // Every byte starts as #, the fill the checks below look for.
        std::vector<char> memory(c.bufferSize + kCanaryBytes, '#');
        GetStringStruct query{};
        query.parameterNumber = c.index;
        query.stringBuffer.address = memory.data();
        query.stringBuffer.maxToWrite = c.bufferSize;
        EXPECT_EQ(morvanith.call(ffgl::kGetParameterDisplayName, mixedFromPointer(&query), id).UIntValue, c.result);
        const size_t written = std::string(c.written).size();
        // The first bytes must be the name; every byte after it, buffer tail and canary alike,
        // must still be #.
        EXPECT_EQ(std::string(memory.data(), written), c.written);
        EXPECT_EQ(std::string(memory.begin() + ptrdiff_t(written), memory.end()),
                  std::string(memory.size() - written, '#'))
            << "bytes after the copied name were changed";
    }
}

TEST_F(PluginGLTest, DisplayTextsComeFromTheInstance)
{
    useRangedValues(PluginFile::Morvanith);
    const ffglhost::PluginLibrary& morvanith = plugin(PluginFile::Morvanith);
    FFInstanceID id = instantiate(PluginFile::Morvanith);
    ASSERT_NE(id, nullptr);
    // Index 21 is displayed as a whole number, so 7.0 must show as 7.
    ASSERT_EQ(morvanith.setFloatParameter(id, 21, 7.0f), ffgl::kSuccess);
    struct DisplayCase {
        FFUInt32 index;
        const char* shown;
    };
    // Floats in their units with two decimals, options and events as whole numbers, the spectrum and
    // undeclared indices as empty text rather than null.
    const DisplayCase cases[] = {{kFlowScale, "2.20"}, {5, "0.00"}, {0, "1"}, {21, "7"}, {22, "0"},
                                 {kAudioFft, ""}, {kMorvanithParameters, ""}};
    for (const DisplayCase& c : cases)
        EXPECT_EQ(morvanith.parameterDisplay(id, c.index), c.shown) << "host index " << c.index;
}

// Host information the instance stores and answers with success; none of it stops frames.
struct HostCallCase {
    const char* name;
    FFUInt32 code;
    // Built by a lambda only when the case runs; the lambdas capture the locals by reference, so
    // the pointers they pass stay valid throughout the loop.
    std::function<FFMixed()> input;
};

TEST_F(PluginGLTest, HostInformationCallsSucceedOnAnInstance)
{
    const ffglhost::PluginLibrary& morvanith = plugin(PluginFile::Morvanith);
    FFInstanceID id = instantiate(PluginFile::Morvanith);
    ASSERT_NE(id, nullptr);
    double time = 12.5;
    FFGLViewportStruct resized{0, 0, 32, 18};
    SetBeatinfoStruct beat{128.0f, 0.25f};
    SetHostinfoStruct host{"test host", "1.2"};
    const HostCallCase cases[] = {
        {"FF_SET_TIME", ffgl::kSetTime, [&] { return mixedFromPointer(&time); }},
        {"FF_CONNECT", ffgl::kConnect, [] { return mixedFromUInt(0); }},
        {"FF_RESIZE", ffgl::kResize, [&] { return mixedFromPointer(&resized); }},
        {"FF_SET_BEATINFO", ffgl::kSetBeatInfo, [&] { return mixedFromPointer(&beat); }},
        {"FF_SET_HOSTINFO", ffgl::kSetHostInfo, [&] { return mixedFromPointer(&host); }},
        {"FF_SET_SAMPLERATE", ffgl::kSetSampleRate, [] { return mixedFromUInt(44100); }},
        {"FF_DISCONNECT", ffgl::kDisconnect, [] { return mixedFromUInt(0); }},
    };
    // Runs in array order, so the instance is left disconnected before the frame below.
    for (const HostCallCase& c : cases)
        EXPECT_EQ(morvanith.call(c.code, c.input(), id).UIntValue, ffgl::kSuccess) << c.name;
    const Pixels picture = testPicture(kFrameWidth, kFrameHeight);
    EXPECT_EQ(frame(PluginFile::Morvanith, id, &input(kFrameWidth, kFrameHeight, picture), target()),
              ffgl::kSuccess)
        << "a disconnected instance is connected again by its next frame";
}

TEST_F(PluginGLTest, SourceEffectTakesNoInput)
{
    const ffglhost::PluginLibrary& source = plugin(PluginFile::SourceFixture);
    EXPECT_EQ(source.pluginCaps(ffgl::kCapMinimumInputFrames), 0u);
    EXPECT_EQ(source.pluginCaps(ffgl::kCapMaximumInputFrames), 0u);
    FFInstanceID id = instantiate(PluginFile::SourceFixture);
    ASSERT_NE(id, nullptr);
    // With no inputs declared, even input 0 is refused.
    EXPECT_EQ(source.inputStatus(id, 0), ffgl::kFail);
}

// A null record where one is required fails (or answers null text); the instance lives on.
struct NullRecordCase {
    const char* name;
    FFUInt32 code;
    bool withInstance;
    bool answersText;
};

TEST_F(PluginGLTest, NullRecordsFailWithoutHarm)
{
    // withInstance chooses between an instance call and a global call with a null instance;
    // answersText checks the answer's pointer member instead of kFail.
    const NullRecordCase cases[] = {
        {"FF_SET_PARAMETER", ffgl::kSetParameter, true, false},
        {"FF_PROCESS_OPENGL", ffgl::kProcessOpenGL, true, false},
        {"FF_INSTANTIATE_GL", ffgl::kInstantiateGL, false, false},
        {"FF_SET_TIME", ffgl::kSetTime, true, false},
        {"FF_RESIZE", ffgl::kResize, true, false},
        {"FF_GET_PARAMETER_ELEMENT_NAME", ffgl::kGetParameterElementName, false, true},
        {"FF_GET_PARAMETER_ELEMENT_NAME on the instance", ffgl::kGetParameterElementName, true, true},
        {"FF_GET_PARAMETER_ELEMENT_VALUE", ffgl::kGetParameterElementValue, false, false},
        {"FF_GET_PARAMETER_ELEMENT_VALUE on the instance", ffgl::kGetParameterElementValue, true, false},
        {"FF_SET_PARAMETER_ELEMENT_VALUE", ffgl::kSetParameterElementValue, true, false},
        {"FF_SET_BEATINFO", ffgl::kSetBeatInfo, true, false},
        {"FF_SET_HOSTINFO", ffgl::kSetHostInfo, true, false},
        {"FF_GET_RANGE", ffgl::kGetRange, false, false},
        {"FF_GET_THUMBNAIL", ffgl::kGetThumbnail, false, false},
        {"FF_GET_FILE_PARAMETER_EXTENSION", ffgl::kGetFileParameterExtension, false, true},
        {"FF_GET_PARAMETER_EVENTS", ffgl::kGetParameterEvents, true, false},
        {"FF_GET_SEPARATOR_ELEMENT_INDEX", ffgl::kGetSeparatorElementIndex, false, false},
        {"FF_GET_PARAMETER_GROUP", ffgl::kGetParameterGroup, false, false},
        {"FF_GET_PARAMETER_DISPLAY_NAME", ffgl::kGetParameterDisplayName, true, false},
    };
    const ffglhost::PluginLibrary& morvanith = plugin(PluginFile::Morvanith);
    FFInstanceID id = instantiate(PluginFile::Morvanith);
    ASSERT_NE(id, nullptr);
    for (const NullRecordCase& c : cases) {
        // Every record pointer is null; all cases share one instance, so each later call also
        // shows that the earlier ones did no harm.
        const FFMixed answer = morvanith.call(c.code, mixedFromPointer(nullptr), c.withInstance ? id : nullptr);
        if (c.answersText) {
            EXPECT_EQ(answer.PointerValue, nullptr) << c.name;
        } else {
            EXPECT_EQ(answer.UIntValue, ffgl::kFail) << c.name;
        }
    }
    const Pixels picture = testPicture(kFrameWidth, kFrameHeight);
    const auto& source = input(kFrameWidth, kFrameHeight, picture);
    EXPECT_EQ(frame(PluginFile::Morvanith, id, &source, target()), ffgl::kSuccess) << "the instance still works";
}

// The failed-build fixture reports each hook through the log callback. Whatever happened before, giving
// the instance back releases the effect exactly once and only then destroys it.
struct ReleaseCase {
    // The number of frames to submit, and the log lines expected while they run.
    int frames;
    std::vector<std::string> duringFrames;
};

TEST_F(PluginGLTest, DeinstantiationReleasesTheEffectOnceBeforeDestroyingIt)
{
    const ffglhost::PluginLibrary& fixture = plugin(PluginFile::FailedBuildFixture);
    ASSERT_TRUE(recordLogOf(fixture));
    ASSERT_EQ(fixture.initialise(), ffgl::kSuccess);
    const Pixels picture = testPicture(kFrameWidth, kFrameHeight);
    const auto& source = input(kFrameWidth, kFrameHeight, picture);
    const auto& output = target();
    // A failed build is released at once, and never retried.
    const ReleaseCase cases[] = {
        {0, {}},
        {1, {"buildEffect", "releaseEffect"}},
        {3, {"buildEffect", "releaseEffect"}},
    };
    for (const ReleaseCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.frames) + " frames");
        // Drains lines left by initialise or by the previous case, so each case sees only its own.
        takeLoggedMessages();
        FFInstanceID id = instantiate(PluginFile::FailedBuildFixture);
        ASSERT_NE(id, nullptr);
        // Instantiation only constructs: the build waits for the first frame, so the 0-frame case
        // logs no build at all.
        EXPECT_EQ(takeLoggedMessages(), std::vector<std::string>{"constructed"});
        for (int i = 0; i < c.frames; ++i) {
            // Refilled before each frame, so a matching picture comes from this frame's
            // pass-through and not from an earlier one.
            ffglhost::clearHostFramebuffer(output, 0.0f, 0.0f, 1.0f, 1.0f);
            EXPECT_EQ(frame(PluginFile::FailedBuildFixture, id, &source, output), ffgl::kSuccess);
            EXPECT_TRUE(picturesMatch(ffglhost::readPixelsRGBA8(output), picture, kFrameWidth))
                << "frame " << i << " is not the input unchanged";
        }
        EXPECT_EQ(takeLoggedMessages(), c.duringFrames);
        EXPECT_EQ(deinstantiate(id), ffgl::kSuccess);
        // Release comes before destruction even when no frame ran and nothing was built.
        EXPECT_EQ(takeLoggedMessages(), (std::vector<std::string>{"releaseEffect", "destroyed"}));
    }
}

} // namespace
} // namespace plugintest
