// Each test gets a fresh headless context with the library's GL table loaded, so GL state and object names
// left by one test cannot leak into the next.
#pragma once

#include "gpu/gl_loader.h"
#include "ffglhost/gl_call_counter.h"
#include "ffglhost/headless_gl.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace gputest {

// A context only: the library's GL table is whatever an earlier test of the process left.
class GLContextTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

private:
    std::unique_ptr<ffglhost::HeadlessGL> gl_;
};

// A context with the library's GL table loaded and no GL error pending.
class GLTest : public GLContextTest {
protected:
    void SetUp() override;
};

GLint getInteger(GLenum name);
bool isEnabled(GLenum capability);
// The texture bound to GL_TEXTURE_2D on `unit`; leaves `unit` active.
GLint textureBoundOnUnit(GLuint unit);

// Reads a framebuffer's colour attachment 0 as RGBA floats, bottom row first.
std::vector<float> readFramebufferFloat(GLuint framebuffer, GLsizei width, GLsizei height);
std::vector<uint8_t> readFramebufferRGBA8(GLuint framebuffer, GLsizei width, GLsizei height);
// Level 0 of a 2D texture as RGBA floats through a temporary framebuffer; empty if it cannot be attached.
std::vector<float> readTextureFloat(GLuint texture, GLsizei width, GLsizei height);

}  // namespace gputest
