// plugMain's answers that need no GL: codes it does not serve, and instance codes sent without an instance.
#include "morvanith_file_test.h"

#include <functional>
#include <string>
#include <vector>

namespace plugintest {
namespace {

using ffglhost::mixedFromPointer;
using ffglhost::mixedFromUInt;

// Each code is sent twice, once with a plain zero value and once with a pointer to zeroed memory,
// and both must answer kFail; the list runs from small values up to 0xFFFFFFFF, the largest
// FFUInt32, so a code near the top of the range must fail like any other.
TEST_F(MorvanithFileTest, ObsoleteAndUnassignedCodesFail)
{
    const FFUInt32 codes[] = {1, 3, 11, 12, 14, 24, 25, 26, 27, 28, 29, 30, 52, 53, 64, 100, 255, 1000, 0x7FFFFFFF,
                              0xFFFFFFFE, 0xFFFFFFFF};
    // A record-sized block of zeros, in case a code is wrongly taken as one that reads a record.
    alignas(8) unsigned char record[64] = {};
    for (FFUInt32 code : codes) {
        // The streamed text names the code and the kind of value, so a failure inside the loop
        // says which of the 42 calls answered something other than kFail.
        EXPECT_EQ(plugin->call(code, mixedFromUInt(0)).UIntValue, ffgl::kFail) << "code " << code << ", value 0";
        EXPECT_EQ(plugin->call(code, mixedFromPointer(record)).UIntValue, ffgl::kFail)
            << "code " << code << ", a record";
    }
}

// Each case sends a well-formed input, so only the missing instance can make it fail.
struct NoInstanceCase {
    const char* name;
    FFUInt32 code;
    // A callable instead of a ready value, so pointer inputs are built when the case runs; the
    // lambdas capture the test's local records by reference, and those locals outlive the loop
    // that calls them.
    std::function<FFMixed()> input;
    // True only for FF_GET_PARAMETER_DISPLAY, whose answer is a text pointer, so its failure reads
    // as a null PointerValue instead of kFail.
    bool answersText;
};

TEST_F(MorvanithFileTest, InstanceCodesWithoutAnInstanceFail)
{
    SetParameterStruct setParameter{};
    setParameter.ParameterNumber = 2;
    setParameter.NewParameterValue = mixedFromUInt(ffglhost::floatToBits(0.5f));
    FFGLTextureStruct texture{16, 16, 16, 16, 1};
    FFGLTextureStruct* textures[] = {&texture};
    ProcessOpenGLStruct frame{1, textures, 0};
    double time = 1.5;
    FFGLViewportStruct viewport{0, 0, 16, 16};
    SetParameterElementValueStruct element{24, 0, mixedFromUInt(ffglhost::floatToBits(0.5f))};
    SetBeatinfoStruct beat{120.0f, 0.25f};
    SetHostinfoStruct host{"host", "1.0"};
    // numEvents starts at 7 as a marker: if it is still 7 after the loop, plugMain wrote nothing
    // into the record without an instance.
    GetParamEventsStruct events{7, nullptr};
    // Seven '#' plus the terminator fill all 8 bytes, so any write by
    // FF_GET_PARAMETER_DISPLAY_NAME would change the string checked after the loop.
    char buffer[8] = "#######";
    GetStringStruct displayName{};
    displayName.parameterNumber = 2;
    displayName.stringBuffer.address = buffer;
    // maxToWrite allows the whole buffer, so a wrongful write had room to happen and only the
    // missing instance can keep the buffer unchanged.
    displayName.stringBuffer.maxToWrite = sizeof buffer;

    const NoInstanceCase cases[] = {
        {"FF_GET_PARAMETER_DISPLAY", ffgl::kGetParameterDisplay, [] { return mixedFromUInt(2); }, true},
        {"FF_SET_PARAMETER", ffgl::kSetParameter, [&] { return mixedFromPointer(&setParameter); }, false},
        {"FF_GET_PARAMETER", ffgl::kGetParameter, [] { return mixedFromUInt(2); }, false},
        {"FF_GET_INPUT_STATUS", ffgl::kGetInputStatus, [] { return mixedFromUInt(0); }, false},
        {"FF_PROCESS_OPENGL", ffgl::kProcessOpenGL, [&] { return mixedFromPointer(&frame); }, false},
        {"FF_DEINSTANTIATE_GL", ffgl::kDeinstantiateGL, [] { return mixedFromUInt(0); }, false},
        {"FF_SET_TIME", ffgl::kSetTime, [&] { return mixedFromPointer(&time); }, false},
        {"FF_CONNECT", ffgl::kConnect, [] { return mixedFromUInt(0); }, false},
        {"FF_DISCONNECT", ffgl::kDisconnect, [] { return mixedFromUInt(0); }, false},
        {"FF_RESIZE", ffgl::kResize, [&] { return mixedFromPointer(&viewport); }, false},
        {"FF_SET_PARAMETER_ELEMENT_VALUE", ffgl::kSetParameterElementValue,
         [&] { return mixedFromPointer(&element); }, false},
        {"FF_SET_BEATINFO", ffgl::kSetBeatInfo, [&] { return mixedFromPointer(&beat); }, false},
        {"FF_SET_HOSTINFO", ffgl::kSetHostInfo, [&] { return mixedFromPointer(&host); }, false},
        {"FF_SET_SAMPLERATE", ffgl::kSetSampleRate, [] { return mixedFromUInt(48000); }, false},
        {"FF_GET_PARAMETER_EVENTS", ffgl::kGetParameterEvents, [&] { return mixedFromPointer(&events); }, false},
        {"FF_ENABLE_PLUGIN_CAP", ffgl::kEnablePluginCap,
         [] { return mixedFromUInt(ffgl::kCapTopLeftTextureOrientation); }, false},
        {"FF_GET_PARAMETER_DISPLAY_NAME", ffgl::kGetParameterDisplayName,
         [&] { return mixedFromPointer(&displayName); }, false},
    };
    for (const NoInstanceCase& c : cases) {
        // The third argument is the instance, and every case passes nullptr.
        const FFMixed answer = plugin->call(c.code, c.input(), nullptr);
        if (c.answersText) {
            EXPECT_EQ(answer.PointerValue, nullptr) << c.name << " answers null text";
        } else {
            EXPECT_EQ(answer.UIntValue, ffgl::kFail) << c.name;
        }
    }
    // Beyond answering kFail, the calls given writable records must leave them untouched.
    EXPECT_EQ(events.numEvents, 7u) << "FF_GET_PARAMETER_EVENTS wrote into the record";
    EXPECT_EQ(std::string(buffer), "#######") << "FF_GET_PARAMETER_DISPLAY_NAME wrote into the buffer";
}

} // namespace
} // namespace plugintest
