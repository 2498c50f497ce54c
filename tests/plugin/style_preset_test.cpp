// Choosing a style through the real frame path: the next rendered frame loads the style's sixteen values
// and tells the host about each of them; "Custom", a host's restored values and the first frame load nothing.
#include "pictures.h"
#include "plugin_gl_test.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace plugintest {
namespace {

// These are host indices: the style menu is index 0, and the sixteen values a preset writes follow
// it at 1 to 16. values() and defaults() read the first 24 indices.
constexpr FFUInt32 kStyle = 0;
constexpr FFUInt32 kFirstPresetIndex = 1;  // "Flow" .. "Contrast"
constexpr FFUInt32 kPresetColumns = 16;
constexpr FFUInt32 kRowParameters = 24;

// Menu positions, written to the style as floats, so kSmoke goes out as 3.0f.
enum Style : int { kCustom = 0, kOilSmear = 1, kLiquid = 2, kSmoke = 3, kWind = 4 };

using PresetRow = std::array<float, kPresetColumns>;
// Expected values in column order; withRow lays column 0 onto index 1 and so on up to index 16.
const PresetRow kSmokeRow = {0.35f, 3.0f, 0.5f, 0.0f, 0.0f, 0.18f, 0.0f, 0.0f,
                             0.08f, 0.1f, 0.9f, 0.08f, 0.1f, 0.0f, 0.8f, 1.0f};
const PresetRow kWindRow = {0.2f, 1.2f, 0.2f, 0.0f, 0.6f, 0.05f, 0.0f, 0.0f,
                            0.1f, 0.25f, 0.7f, 0.0f, 0.4f, 0.2f, 1.1f, 1.05f};
const PresetRow kLiquidRow = {0.7f, 1.4f, 0.4f, 0.1f, 0.0f, 0.0f, 0.0f, 0.0f,
                              0.06f, 0.15f, 0.8f, 0.0f, 0.0f, 0.1f, 1.2f, 1.0f};

// Values are exchanged in parameter units throughout, so a loaded preset reads back bit for bit.
class StylePresetTest : public PluginGLTest {
protected:
    void SetUp() override
    {
        // A fatal failure in the base SetUp can leave libraries missing from the map, and plugin()
        // would then throw from at(), hence the early return.
        PluginGLTest::SetUp();
        if (HasFatalFailure())
            return;
        // Switching to ranged values first makes every later write and read in parameter units, so
        // results compare exactly with the float rows above.
        useRangedValues(PluginFile::Morvanith);
        picture = testPicture(kFrameWidth, kFrameHeight);
        // One input and one target serve every frame of a test; the base fixture owns both and
        // releases them.
        source = &input(kFrameWidth, kFrameHeight, picture);
        output = &target();
    }

    const ffglhost::PluginLibrary& morvanith() const { return plugin(PluginFile::Morvanith); }

    FFUInt32 renderFrame(FFInstanceID id) const { return frame(PluginFile::Morvanith, id, source, *output); }

    void set(FFInstanceID id, FFUInt32 index, float value) const
    {
        // A refused write fails the test but does not stop it, so the later comparisons still run.
        EXPECT_EQ(morvanith().setFloatParameter(id, index, value), ffgl::kSuccess) << "writing host index " << index;
    }

    std::vector<float> values(FFInstanceID id) const
    {
        std::vector<float> all;
        for (FFUInt32 index = 0; index < kRowParameters; ++index)
            all.push_back(morvanith().floatParameter(id, index).value_or(-999.0f));
        return all;
    }

    std::vector<float> defaults() const
    {
        std::vector<float> all;
        for (FFUInt32 index = 0; index < kRowParameters; ++index)
            all.push_back(morvanith().parameterDefaultFloat(index).value_or(-999.0f));
        return all;
    }

    // (host index, flags) of every pending event, collected the way a host does.
    std::vector<std::pair<FFUInt32, uint64_t>> events(FFInstanceID id) const
    {
        std::vector<std::pair<FFUInt32, uint64_t>> pairs;
        // At most 64 events per call. The first test checks that taking them leaves the plug-in's
        // queue empty.
        const auto taken = morvanith().takeParameterEvents(id, 64);
        EXPECT_TRUE(taken) << "FF_GET_PARAMETER_EVENTS";
        if (taken)
            for (const ParamEventStruct& event : *taken)
                pairs.emplace_back(event.ParameterNumber, event.eventFlags);
        return pairs;
    }

    static std::vector<float> withRow(std::vector<float> values, const PresetRow& row)
    {
        for (FFUInt32 column = 0; column < kPresetColumns; ++column)
            values[kFirstPresetIndex + column] = row[column];
        return values;
    }

    static std::vector<std::pair<FFUInt32, uint64_t>> valueChangedOnPresetRows()
    {
        std::vector<std::pair<FFUInt32, uint64_t>> pairs;
        // Exactly one value-changed event per preset index, in ascending index order; events()
        // must return them in this order for the vector comparison to pass.
        for (FFUInt32 column = 0; column < kPresetColumns; ++column)
            pairs.emplace_back(kFirstPresetIndex + column, ffgl::kEventValue);
        return pairs;
    }

    Pixels picture;
    const ffglhost::InputTexture* source = nullptr;
    const ffglhost::HostFramebuffer* output = nullptr;
};

TEST_F(StylePresetTest, NextFrameLoadsTheChosenStyleAndReportsEachValue)
{
    FFInstanceID id = instantiate(PluginFile::Morvanith);
    ASSERT_NE(id, nullptr);
    ASSERT_EQ(renderFrame(id), ffgl::kSuccess);
    // The first frame sees the default style and loads no preset, so it raises no events.
    EXPECT_TRUE(events(id).empty()) << "the first frame only notes the style";

    // Rows no preset touches, moved away from their defaults so that a preset writing them would show.
    const std::pair<FFUInt32, float> kept[] = {{17, 0.3f}, {18, 2.0f}, {19, 0.2f}, {20, 1.5f}, {21, 0.0f},
                                               {23, 0.7f}};
    // Expectations start from the defaults, so every index not set here must be unchanged.
    std::vector<float> expected = defaults();
    for (const auto& [index, value] : kept) {
        set(id, index, value);
        expected[index] = value;
    }
    set(id, kStyle, float(kSmoke));
    expected[kStyle] = float(kSmoke);
    // Read before any frame: the write alone changes only index 0.
    EXPECT_EQ(values(id), expected) << "the style loads on a frame, not on the write";

    ASSERT_EQ(renderFrame(id), ffgl::kSuccess);
    // Smoke's row now covers indices 1 to 16, while the kept indices 17 to 23 hold their edited
    // values.
    EXPECT_EQ(values(id), withRow(expected, kSmokeRow));
    EXPECT_EQ(events(id), valueChangedOnPresetRows());
    EXPECT_EQ(morvanith().pendingParameterEventCount(id), 0u) << "collected events stay collected";

    ASSERT_EQ(renderFrame(id), ffgl::kSuccess);
    EXPECT_TRUE(events(id).empty()) << "an unchanged style loads nothing again";
    EXPECT_EQ(values(id), withRow(expected, kSmokeRow));
}

TEST_F(StylePresetTest, CustomKeepsEditsAndALaterStyleLoadsAgain)
{
    FFInstanceID id = instantiate(PluginFile::Morvanith);
    ASSERT_NE(id, nullptr);
    ASSERT_EQ(renderFrame(id), ffgl::kSuccess);
    std::vector<float> expected = defaults();
    set(id, 2, 7.5f);
    expected[2] = 7.5f;
    set(id, kStyle, float(kCustom));
    expected[kStyle] = float(kCustom);

    ASSERT_EQ(renderFrame(id), ffgl::kSuccess);
    EXPECT_EQ(values(id), expected) << "\"Custom\" loaded something";
    EXPECT_TRUE(events(id).empty());

    set(id, kStyle, float(kWind));
    expected[kStyle] = float(kWind);
    ASSERT_EQ(renderFrame(id), ffgl::kSuccess);
    EXPECT_EQ(values(id), withRow(expected, kWindRow));
    EXPECT_EQ(events(id), valueChangedOnPresetRows());
}

TEST_F(StylePresetTest, RestoredStyleAndEditsSurviveTheFirstFrame)
{
    FFInstanceID id = instantiate(PluginFile::Morvanith);
    ASSERT_NE(id, nullptr);
    // A host restoring a saved set: a style other than the default plus values that differ from its row.
    std::vector<float> expected = defaults();
    // These are written before any frame, as a host restoring a set would. The first frame must
    // take the style as given and must not overwrite indices 2, 6 and 12 with the Smoke row.
    const std::pair<FFUInt32, float> restored[] = {{kStyle, float(kSmoke)}, {2, 7.5f}, {6, -0.3f}, {12, 0.4f}};
    for (const auto& [index, value] : restored) {
        set(id, index, value);
        expected[index] = value;
    }
    // Neither frame may load anything: the first must accept the restored style, and the second
    // sees no change of style since the first.
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(renderFrame(id), ffgl::kSuccess);
        EXPECT_EQ(values(id), expected) << "after frame " << i;
        EXPECT_TRUE(events(id).empty()) << "after frame " << i;
    }
}

// Style writes between two rendered frames: only the style seen by the second frame counts. "Flow Scale"
// is edited first, so a preset loaded by mistake shows even when it is the default's own row.
struct StyleChangeCase {
    const char* name;
    // Style values written in order between the two frames; only the last one is expected at index
    // 0.
    std::vector<int> writes;
    // The row the second frame should load, or nullopt when it must load nothing.
    std::optional<PresetRow> loaded;
};

TEST_F(StylePresetTest, OnlyTheStyleSeenAtTheFrameCounts)
{
    // Returning to Oil Smear loads nothing, like staying put. Values past the last menu entry,
    // whether just past or far past, load nothing either.
    const StyleChangeCase cases[] = {
        {"to Smoke", {kSmoke}, kSmokeRow},
        {"to Custom", {kCustom}, std::nullopt},
        {"to Smoke and back to Oil Smear", {kSmoke, kOilSmear}, std::nullopt},
        {"to Wind, then Liquid", {kWind, kLiquid}, kLiquidRow},
        {"past the last style", {11}, std::nullopt},
        {"far past the last style", {400}, std::nullopt},
    };
    for (const StyleChangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh instance per case keeps one case's style and events from reaching the next; it
        // is given back at the end of the loop.
        FFInstanceID id = instantiate(PluginFile::Morvanith);
        ASSERT_NE(id, nullptr);
        ASSERT_EQ(renderFrame(id), ffgl::kSuccess);
        std::vector<float> expected = defaults();
        set(id, 2, 7.5f);
        expected[2] = 7.5f;
        for (int style : c.writes)
            set(id, kStyle, float(style));
        expected[kStyle] = float(c.writes.back());

        ASSERT_EQ(renderFrame(id), ffgl::kSuccess);
        if (c.loaded) {
            EXPECT_EQ(values(id), withRow(expected, *c.loaded));
            EXPECT_EQ(events(id), valueChangedOnPresetRows());
        } else {
            EXPECT_EQ(values(id), expected);
            EXPECT_TRUE(events(id).empty());
        }
        // Giving the instance back here keeps live instances from piling up across the six cases.
        EXPECT_EQ(deinstantiate(id), ffgl::kSuccess);
    }
}

} // namespace
} // namespace plugintest
