// Morvanith in a process whose only context reports GL GATE_MAJOR.GATE_MINOR: the first instantiation
// decides for the whole process. Built once per version; ctest runs it in a process of its own, because
// only a process's first context can be capped.
#include "log_recorder.h"
#include "plugin_files.h"
#include "ffglhost/headless_gl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace plugintest {
namespace {

constexpr bool kGatePasses = GATE_PASSES != 0;

TEST(MorvanithVersionGate, FirstInstantiationDecidesForTheProcess)
{
    std::string error;
    auto gl = ffglhost::HeadlessGL::create({GATE_MAJOR, GATE_MINOR, true}, error);
    ASSERT_NE(gl, nullptr) << error;
    ASSERT_EQ(gl->majorVersion(), GATE_MAJOR);
    ASSERT_EQ(gl->minorVersion(), GATE_MINOR);
    auto plugin = openPlugin(PluginFile::Morvanith, error);
    ASSERT_NE(plugin, nullptr) << error;
    ASSERT_TRUE(recordLogOf(*plugin));
    takeLoggedMessages();

    const FFGLViewportStruct viewport{0, 0, 64, 36};
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE("instantiation " + std::to_string(attempt));
        const std::optional<FFInstanceID> id = plugin->instantiateGL(viewport);
        EXPECT_EQ(id.has_value(), kGatePasses) << "in a GL " << gl->versionString() << " context";
        if (id) {
            EXPECT_EQ(plugin->deinstantiateGL(*id), ffgl::kSuccess);
        }
    }
    // A refused context is the one failure a host's log must explain: the layer never appears.
    const std::string refusal = "Quenta Morvanith: needs OpenGL 3.3 or newer, the host's context is OpenGL " +
                                std::to_string(GATE_MAJOR) + "." + std::to_string(GATE_MINOR) +
                                "; the effect is not available";
    const std::vector<std::string> expected =
        kGatePasses ? std::vector<std::string>{} : std::vector<std::string>{refusal, refusal};
    EXPECT_EQ(takeLoggedMessages(), expected) << "one line per refused instantiation, none when the context is accepted";
    EXPECT_EQ(plugin->numParameters(), 25u) << "metadata needs no GL, whatever the gate said";
    EXPECT_EQ(plugin->deinitialise(), ffgl::kSuccess);
}

} // namespace
} // namespace plugintest
