// Loading plug-in files: the fake as a real .so, and files that are not plug-ins.
#include "fake_plugin.h"
#include "ffglhost/parameter_records.h"
#include "ffglhost/plugin_library.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using ffglhost::PluginLibrary;

// Gives an empty string when the variable is unset, so callers test emptiness instead of a null
// pointer; a variable set to an empty value reads the same as an unset one.
std::string pathFromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Loads the fake through the path in FFGL_FAKE_PLUGIN and checks that the loaded file answers with
// the same identity and parameter records as the constants of the fake compiled into this test.
TEST(PluginLoading, LoadedFileAnswersLikeTheLinkedFake) {
    const std::string path = pathFromEnvironment("FFGL_FAKE_PLUGIN");
    ASSERT_FALSE(path.empty()) << "FFGL_FAKE_PLUGIN is not set";
    std::string error;
    auto plugin = PluginLibrary::open(path, error);
    // On failure, open returns null and its reason is in error, which the assertion prints.
    ASSERT_NE(plugin, nullptr) << error;
    EXPECT_TRUE(plugin->hasSetLogCallback());

    const auto identity = plugin->identity();
    ASSERT_TRUE(identity);
    EXPECT_EQ(identity->id, fake::kId);
    EXPECT_EQ(identity->name, fake::kName);

    ASSERT_EQ(plugin->initialise(), ffgl::kSuccess);
    const auto records = ffglhost::readParameters(*plugin);
    ASSERT_EQ(records.size(), size_t{fake::kParameterCount});
    EXPECT_EQ(records[fake::kGain].name, "Gain");
    EXPECT_EQ(records[fake::kGain].group, std::optional<std::string>("Levels"));

    // The file's instances live in the file's own copy of the fake, not in the one linked here.
    auto id = plugin->instantiateGL({0, 0, 16, 16});
    ASSERT_TRUE(id);
    // observations() reads the counters of the copy linked into this test, so a count of zero here
    // is what shows that the instance was made by the opened file's code.
    EXPECT_EQ(fake::observations().liveInstances, 0);
    // The instance is torn down before deinitialise, the reverse of the set-up order.
    EXPECT_EQ(plugin->deinstantiateGL(*id), ffgl::kSuccess);
    EXPECT_EQ(plugin->deinitialise(), ffgl::kSuccess);
}

// Every refusal must return null and leave in error a single line holding both the expected reason
// and the path, so a host can show it as one message.
TEST(PluginLoading, FilesThatAreNotPluginsAreRefusedWithAReason) {
    struct Case {
        const char* name;
        std::string path;
        const char* reason;
    };
    const Case cases[] = {
        {"missing file", "/nonexistent/dir/NoSuchPlugin.so", "cannot load"},
        {"no plugMain export", pathFromEnvironment("FFGL_NOT_A_PLUGIN"), "exports no plugMain"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this check an unset FFGL_NOT_A_PLUGIN would give an empty path, and error.find
        // of an empty path always finds position 0, so the file-name check would pass on any
        // message.
        ASSERT_FALSE(c.path.empty());
        std::string error;
        EXPECT_EQ(PluginLibrary::open(c.path, error), nullptr);
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_NE(error.find(c.path), std::string::npos) << "the reason names the file: " << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << "one line: " << error;
    }
}

}  // namespace
