// The built Morvanith file, freshly loaded and asked nothing yet, as a host finds it before its first call.
#pragma once

#include "plugin_files.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace plugintest {

class MorvanithFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        plugin = openPlugin(PluginFile::Morvanith, error);
        ASSERT_NE(plugin, nullptr) << error;
    }
    void TearDown() override
    {
        if (plugin) {
            EXPECT_EQ(plugin->deinitialise(), ffgl::kSuccess);
        }
    }

    std::unique_ptr<ffglhost::PluginLibrary> plugin;
};

} // namespace plugintest
