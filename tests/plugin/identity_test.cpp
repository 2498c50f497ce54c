// What a host learns about Morvanith before it makes an instance: identity, capabilities and the
// prototype's life.
#include "morvanith_file_test.h"

#include <cstring>

namespace plugintest {
namespace {

constexpr FFUInt32 kMorvanithParameters = 25;

TEST_F(MorvanithFileTest, InfoIsTheFirstAnswer)
{
    const PluginInfoStruct* info = plugin->info();
    ASSERT_NE(info, nullptr);
    // Built from the whole array rather than up to a terminator, so any padding or trailing byte
    // makes the comparison fail.
    EXPECT_EQ(std::string(info->PluginUniqueID, sizeof info->PluginUniqueID), "Kv7r");
    // All sixteen bytes are the name: no terminator fits.
    EXPECT_EQ(std::string(info->PluginName, sizeof info->PluginName), "Quenta Morvanith");
    EXPECT_EQ(info->APIMajorVersion, 2u);
    EXPECT_EQ(info->APIMinorVersion, 1u);
    EXPECT_EQ(info->PluginType, static_cast<FFUInt32>(ffgl::kEffect));
}

TEST_F(MorvanithFileTest, ExtendedInfoDescribesTheEffect)
{
    const PluginExtendedInfoStruct* extended = plugin->extendedInfo();
    ASSERT_NE(extended, nullptr);
    // A host shows this number to tell which build it loaded: the release's, from project(... VERSION).
    EXPECT_EQ(extended->PluginMajorVersion, static_cast<FFUInt32>(RELEASE_MAJOR));
    EXPECT_EQ(extended->PluginMinorVersion, static_cast<FFUInt32>(RELEASE_MINOR));
    EXPECT_EQ(extended->FreeFrameExtendedDataSize, 0u);
    EXPECT_EQ(extended->FreeFrameExtendedDataBlock, nullptr);

    ASSERT_NE(extended->Description, nullptr);
    const std::string description = extended->Description;
    const std::string fixedText =
        "Turns live camera or video into moving paint: flowing oil smear, smoke, wind, swirl and more. ";
    // compare(0, n, fixedText) == 0 checks only the prefix; ASSERT stops the test before substr
    // runs on a description that does not start with it.
    ASSERT_EQ(description.compare(0, fixedText.size(), fixedText), 0) << description;
    const std::string address = description.substr(fixedText.size());
    EXPECT_FALSE(address.empty()) << "a web address follows the fixed text";
    // npos means there is no space anywhere after the prefix, so exactly one word remains.
    EXPECT_EQ(address.find(' '), std::string::npos) << "one address, no more words: " << address;

    ASSERT_NE(extended->About, nullptr);
    EXPECT_GT(std::strlen(extended->About), 0u);
}

struct CapabilityCase {
    FFUInt32 capability;
    FFUInt32 answer;
    const char* meaning;
};

TEST_F(MorvanithFileTest, CapabilitiesAnswerPerCode)
{
    // Codes 4, 0 and 1000 stand for codes the plug-in does not list, and each must answer 0.
    const CapabilityCase cases[] = {
        {ffgl::kCapSetTime, 1, "set time"},
        {ffgl::kCapMinimumInputFrames, 1, "minimum input frames"},
        {ffgl::kCapMaximumInputFrames, 1, "maximum input frames"},
        {ffgl::kCapTopLeftTextureOrientation, 0, "top-left texture orientation"},
        {4, 0, "capability 4"},
        {0, 0, "capability 0"},
        {1000, 0, "capability 1000"},
    };
    for (const CapabilityCase& c : cases)
        EXPECT_EQ(plugin->pluginCaps(c.capability), c.answer) << c.meaning;
}

TEST_F(MorvanithFileTest, ParameterCountNeedsNoInitialise)
{
    // Asked before any initialise call, so both answers must come without FF_INITIALISE_V2.
    EXPECT_EQ(plugin->numParameters(), kMorvanithParameters);
    EXPECT_EQ(plugin->parameterName(2), "Flow Scale");
}

TEST_F(MorvanithFileTest, DeinitialiseThenMetadataAgainRecreatesThePrototype)
{
    EXPECT_EQ(plugin->deinitialise(), ffgl::kSuccess) << "nothing to destroy yet";
    EXPECT_EQ(plugin->initialise(), ffgl::kSuccess);
    // Metadata after initialise succeeds, and the next deinitialise then has a prototype to
    // destroy.
    EXPECT_EQ(plugin->numParameters(), kMorvanithParameters);
    EXPECT_EQ(plugin->deinitialise(), ffgl::kSuccess);

    // No FF_INITIALISE_V2 this time: the question alone brings the prototype back.
    EXPECT_EQ(plugin->parameterName(23), "FX Opacity");
    EXPECT_EQ(plugin->numParameters(), kMorvanithParameters);
    // Compared for exact equality with the same float literal, so the default must come back bit
    // for bit.
    EXPECT_EQ(plugin->parameterDefaultFloat(2), 2.2f);
    EXPECT_EQ(plugin->deinitialise(), ffgl::kSuccess);
    EXPECT_EQ(plugin->deinitialise(), ffgl::kSuccess) << "a second FF_DEINITIALISE has nothing to destroy";

    // After metadata alone has rebuilt the prototype and it has been destroyed again, initialise
    // still works as before.
    EXPECT_EQ(plugin->initialise(), ffgl::kSuccess);
    EXPECT_EQ(plugin->numParameters(), kMorvanithParameters);
}

TEST_F(MorvanithFileTest, NoShortNameThumbnailOrTopLeftOrientation)
{
    EXPECT_EQ(plugin->shortName(), std::nullopt);
    // Called by raw code to inspect the pointer member of the answer, which the shortName wrapper
    // does not expose.
    const FFMixed shortName = plugin->call(ffgl::kGetPluginShortName, ffglhost::mixedFromUInt(0));
    EXPECT_EQ(shortName.PointerValue, nullptr) << "null, not the pointer value FF_FAIL";

    // 77 and 55 are markers: the checks below require the plug-in to overwrite both with 0 even
    // though the call fails.
    GetThumbnailStruct thumbnail{77, 55, nullptr};
    EXPECT_EQ(plugin->thumbnail(thumbnail), ffgl::kFail);
    EXPECT_EQ(thumbnail.width, 0u);
    EXPECT_EQ(thumbnail.height, 0u);

    EXPECT_EQ(plugin->enablePluginCap(nullptr, ffgl::kCapTopLeftTextureOrientation), ffgl::kFail);
    EXPECT_EQ(plugin->pluginCaps(ffgl::kCapTopLeftTextureOrientation), 0u) << "refused, so still unsupported";
}

} // namespace
} // namespace plugintest
