// One in-process fake plug-in per test, driven through PluginLibrary as a host would.
#pragma once

#include "fake_plugin.h"
#include "ffglhost/plugin_library.h"

#include <gtest/gtest.h>

#include <memory>

// Each test gets a fresh PluginLibrary wired to the in-process entry points, so no plug-in file is
// loaded.
class FakePluginTest : public ::testing::Test {
protected:
    void SetUp() override {
        plugin = ffglhost::PluginLibrary::fromEntryPoints(fake::plugMain, fake::setLogCallback);
        ASSERT_NE(plugin, nullptr);
        // Initialise must succeed before any test body runs.
        ASSERT_EQ(plugin->initialise(), ffgl::kSuccess);
    }
    void TearDown() override {
        // Observations outlive the test, so a callback that captured this test's locals must not
        // run in the next one.
        fake::observations().onProcess = nullptr;
        EXPECT_EQ(fake::observations().liveInstances, 0) << "a test left an instance behind";
        plugin->deinitialise();
    }

    static FFGLViewportStruct viewport(FFUInt32 width, FFUInt32 height) { return {0, 0, width, height}; }

    std::unique_ptr<ffglhost::PluginLibrary> plugin;
};
