// Identity, capabilities and the other library-wide answers, decoded through PluginLibrary.
#include "fake_plugin_fixture.h"

#include <string>

namespace {

using ffglhost::PluginLibrary;

// The decoded strings are compared whole against the fake's constants. Fixed-size fields without
// terminators must be cut at their field length, so neighbouring bytes do not leak into them.
TEST_F(FakePluginTest, IdentityDecodesFixedFieldsWithoutTerminators) {
    const auto identity = plugin->identity();
    ASSERT_TRUE(identity);
    EXPECT_EQ(identity->id, fake::kId);
    EXPECT_EQ(identity->name, fake::kName);
    EXPECT_EQ(identity->type, ffgl::kMixer);
    EXPECT_EQ(identity->apiMajor, 2u);
    EXPECT_EQ(identity->apiMinor, 1u);
    // The version, description and about fields are checked only after the record reports that it
    // has extended info.
    ASSERT_TRUE(identity->hasExtendedInfo);
    EXPECT_EQ(identity->versionMajor, fake::kVersionMajor);
    EXPECT_EQ(identity->versionMinor, fake::kVersionMinor);
    EXPECT_EQ(identity->description, fake::kDescription);
    EXPECT_EQ(identity->about, fake::kAbout);
}

TEST_F(FakePluginTest, RawInfoPointsAtTheRecordThePluginOwns) {
    const PluginInfoStruct* info = plugin->info();
    ASSERT_NE(info, nullptr);
    // Exactly four characters are read because the ID field carries no terminator.
    EXPECT_EQ(std::string(info->PluginUniqueID, 4), fake::kId);
    EXPECT_EQ(plugin->info(), info) << "the record is static; asking twice must give the same address";
}

// Every value answer of the fake has garbage in its upper half; these prove that garbage is really there, so the
// decoded results elsewhere show that only UIntValue was read.
TEST_F(FakePluginTest, ValueAnswersCarryGarbageThatTheWrappersIgnore) {
    const FFMixed raw = plugin->call(ffgl::kGetNumParameters, ffglhost::mixedFromUInt(0));
    // Shifting by 16 twice takes the upper 32 bits without a single shift by 32. That shift would
    // be undefined where uintptr_t is only 32 bits wide.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(raw.PointerValue) >> 16 >> 16, uintptr_t{fake::kAnswerUpperHalf});
    // The wrapper still returns the plain count despite the upper half, so it reads only the low
    // half.
    EXPECT_EQ(plugin->numParameters(), std::optional<FFUInt32>(fake::kParameterCount));
}

// The host fills the upper half of each value argument it sends, either with the default noise or
// with a configured pattern. The setting persists across the loop, so the default case must come
// first.
TEST_F(FakePluginTest, ValueInputsCarryTheConfiguredUpperHalf) {
    struct Case {
        const char* name;
        std::optional<FFUInt32> pattern;
        FFUInt32 expected;
    };
    const Case cases[] = {
        {"default noise", std::nullopt, ffglhost::kDefaultUpperHalfNoise},
        {"zeroed", 0u, 0u},
        {"custom", 0x12345678u, 0x12345678u},
    };
    for (const Case& c : cases) {
        if (c.pattern) plugin->setValueInputUpperHalf(*c.pattern);
        // parameterType sends a value argument, whose upper half the fake then records.
        plugin->parameterType(fake::kGain);
        EXPECT_EQ(fake::observations().lastValueInputUpperHalf, c.expected) << c.name;
    }
}

TEST_F(FakePluginTest, CapabilitiesAreAnsweredPerCode) {
    struct Case {
        FFUInt32 capability;
        FFUInt32 expected;
    };
    const Case cases[] = {
        {ffgl::kCapSetTime, 1},
        {ffgl::kCapMinimumInputFrames, fake::kInputs},
        {ffgl::kCapMaximumInputFrames, fake::kInputs},
        {ffgl::kCapTopLeftTextureOrientation, 0},
    };
    // The expected answers are: time can be set, the minimum and maximum input counts are both
    // kInputs, and the fake does not take top-left texture orientation.
    for (const Case& c : cases) EXPECT_EQ(plugin->pluginCaps(c.capability), c.expected) << "capability " << c.capability;
}

TEST_F(FakePluginTest, ShortNameAndThumbnail) {
    EXPECT_EQ(plugin->shortName(), std::optional<std::string>(fake::kShortName));

    // Called with a zeroed struct, the call fills in only the size, 2x1. The overload without an
    // argument returns the size and pixels together.
    GetThumbnailStruct sizeOnly{};
    EXPECT_EQ(plugin->thumbnail(sizeOnly), ffgl::kSuccess);
    EXPECT_EQ(sizeOnly.width, 2u);
    EXPECT_EQ(sizeOnly.height, 1u);

    const auto thumbnail = plugin->thumbnail();
    ASSERT_TRUE(thumbnail);
    EXPECT_EQ(thumbnail->width, 2u);
    EXPECT_EQ(thumbnail->height, 1u);
    EXPECT_EQ(thumbnail->pixels, std::vector<uint32_t>(std::begin(fake::kThumbnailPixels),
                                                       std::end(fake::kThumbnailPixels)));
}

TEST_F(FakePluginTest, UnknownCodesAnswerFail) {
    // These codes include 0xFFFF, far outside any used code. Each must answer kFail in UIntValue.
    for (FFUInt32 code : {1u, 3u, 24u, 30u, 52u, 0xFFFFu}) {
        EXPECT_EQ(plugin->call(code, ffglhost::mixedFromUInt(0)).UIntValue, ffgl::kFail) << "code " << code;
    }
}

// These are globals because the callback is a plain function pointer with the FFGL calling
// convention and cannot capture state.
std::string lastLogged;
void FFGL_CALL recordLog(char* message) { lastLogged = message; }

TEST_F(FakePluginTest, LogCallbackReachesThePlugin) {
    ASSERT_TRUE(plugin->hasSetLogCallback());
    ASSERT_TRUE(plugin->setLogCallback(recordLog));
    // Cleared after the callback is set, so only a message from the instantiation below can fill
    // it.
    lastLogged.clear();
    auto id = plugin->instantiateGL(viewport(4, 4));
    ASSERT_TRUE(id);
    EXPECT_EQ(lastLogged, "fake: instance created");
    EXPECT_EQ(plugin->deinstantiateGL(*id), ffgl::kSuccess);
    // Unset so that nothing the plug-in logs later, including during teardown, writes into this
    // file's global.
    plugin->setLogCallback(nullptr);
}

TEST(PluginLibraryEntryPoints, WithoutSetLogCallbackTheCallbackCannotBeSet) {
    // Built from plugMain alone, the library has no log setter, and setLogCallback reports false
    // instead of calling one.
    auto plugin = PluginLibrary::fromEntryPoints(fake::plugMain);
    ASSERT_NE(plugin, nullptr);
    EXPECT_FALSE(plugin->hasSetLogCallback());
    EXPECT_FALSE(plugin->setLogCallback(recordLog));
}

TEST(PluginLibraryEntryPoints, NoPlugMainGivesNoLibrary) {
    // Without a plugMain there is nothing to call, so no library is made.
    EXPECT_EQ(PluginLibrary::fromEntryPoints(nullptr), nullptr);
}

}  // namespace
