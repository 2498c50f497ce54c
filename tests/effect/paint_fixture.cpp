/*
 * Gives each test a host, then hands out references to inputs and targets it keeps in deques.
 * TearDown checks both the debug-callback count and glGetError, releases every held resource and
 * finally drops the host, which ends the plug-in and the manual clock.
 */
#include "paint_fixture.h"

#include <stdexcept>

namespace painttest {

void PaintEffectTest::SetUp() {
    std::string error;
    host = PaintHost::create(error);
    ASSERT_NE(host, nullptr) << error;
}

void PaintEffectTest::TearDown() {
    if (!host) return;
    // Errors are read before anything is released, so errors raised by the releases themselves are
    // not counted.
    EXPECT_EQ(host->errorCount(), 0u) << "first GL error: " << host->firstError();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    for (auto& texture : inputs_) ffglhost::releaseInputTexture(texture);
    for (auto& framebuffer : targets_) ffglhost::releaseHostFramebuffer(framebuffer);
    host.reset();
}

const ffglhost::InputTexture& PaintEffectTest::input(int width, int height, const std::vector<uint8_t>& rgba) {
    // A deque keeps references handed out earlier valid while more elements are pushed back.
    inputs_.push_back(makeInput(width, height, rgba));
    EXPECT_NE(inputs_.back().texture, 0u) << "input " << width << "x" << height;
    return inputs_.back();
}

const ffglhost::HostFramebuffer& PaintEffectTest::target(int width, int height, ffglhost::ColourFormat format) {
    targets_.push_back(ffglhost::createHostFramebuffer(width, height, format));
    EXPECT_TRUE(ffglhost::isComplete(targets_.back())) << "target " << width << "x" << height;
    return targets_.back();
}

PaintInstance PaintEffectTest::instance(int width, int height) {
    auto made = PaintInstance::create(*host, width, height);
    // A refused instance throws, because a helper that returns a value cannot use ASSERT macros.
    if (!made) throw std::runtime_error("the plug-in refused an instance");
    return std::move(*made);
}

void PaintEffectTest::release(const ffglhost::InputTexture& texture) {
    // The match is by address, so only the very object this fixture handed out is released.
    for (auto& held : inputs_)
        if (&held == &texture) ffglhost::releaseInputTexture(held);
}

void PaintEffectTest::release(const ffglhost::HostFramebuffer& framebuffer) {
    for (auto& held : targets_)
        if (&held == &framebuffer) ffglhost::releaseHostFramebuffer(held);
}

}  // namespace painttest
