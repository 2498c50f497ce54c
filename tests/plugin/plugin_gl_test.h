// A host with a headless GL context and every plug-in file under test loaded. It owns what the test
// creates through it (instances, input textures, framebuffers) and gives it all back, in the order a host
// must, when the test ends.
#pragma once

#include "plugin_files.h"
#include "ffglhost/headless_gl.h"
#include "ffglhost/host_framebuffer.h"
#include "ffglhost/host_textures.h"
#include "ffglhost/plugin_instance.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

namespace plugintest {

// Small: llvmpipe renders on two cores.
constexpr GLsizei kFrameWidth = 64;
constexpr GLsizei kFrameHeight = 36;

class PluginGLTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    const ffglhost::PluginLibrary& plugin(PluginFile file) const { return *libraries_.at(file); }

    // Null, with a test failure, when the plug-in refuses.
    FFInstanceID instantiate(PluginFile file, GLsizei width = kFrameWidth, GLsizei height = kFrameHeight);
    // Gives the instance back now instead of at the end of the test.
    FFUInt32 deinstantiate(FFInstanceID instance);

    // An input texture holding `pixels` in its used part.
    const ffglhost::InputTexture& input(const ffglhost::InputTextureDesc& desc, const std::vector<uint8_t>& pixels);
    const ffglhost::InputTexture& input(GLsizei width, GLsizei height, const std::vector<uint8_t>& pixels);
    const ffglhost::HostFramebuffer& target(GLsizei width = kFrameWidth, GLsizei height = kFrameHeight);

    // From now on this process exchanges float values in parameter units, as hosts that read ranges do.
    void useRangedValues(PluginFile file) const;

    // One frame the way a host sends it: `output` bound with a full viewport, `source` as the only input.
    FFUInt32 frame(PluginFile file, FFInstanceID instance, const ffglhost::InputTexture* source,
                   const ffglhost::HostFramebuffer& output) const;

private:
    std::map<PluginFile, std::unique_ptr<ffglhost::PluginLibrary>> libraries_;
    std::unique_ptr<ffglhost::HeadlessGL> gl_;
    std::vector<ffglhost::PluginInstance> instances_;
    std::vector<std::unique_ptr<ffglhost::InputTexture>> inputs_;
    std::vector<std::unique_ptr<ffglhost::HostFramebuffer>> targets_;
};

} // namespace plugintest
