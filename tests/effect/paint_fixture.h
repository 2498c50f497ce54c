// One in-process host per test; GL resources made through it are released at the end of the test, and the
// test fails if the GL reported any error while it ran.
#pragma once

#include "paint_host.h"
#include "test_pictures.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>

namespace painttest {

class PaintEffectTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    const ffglhost::InputTexture& input(int width, int height, const std::vector<uint8_t>& rgba);
    const ffglhost::HostFramebuffer& target(int width, int height,
                                            ffglhost::ColourFormat format = ffglhost::ColourFormat::RGBA32F);
    PaintInstance instance(int width, int height);
    // Deletes an input or target early, e.g. to keep a soak's memory flat.
    void release(const ffglhost::InputTexture& texture);
    void release(const ffglhost::HostFramebuffer& framebuffer);

    std::unique_ptr<PaintHost> host;

private:
    std::deque<ffglhost::InputTexture> inputs_;
    std::deque<ffglhost::HostFramebuffer> targets_;
};

}  // namespace painttest
