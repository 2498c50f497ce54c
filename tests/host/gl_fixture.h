// A fresh headless 4.1 core context for each test, checked for GL errors when the test ends.
#pragma once

#include "ffglhost/headless_gl.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

class GLTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        gl = ffglhost::HeadlessGL::create({}, error);
        ASSERT_NE(gl, nullptr) << error;
    }
    void TearDown() override {
        if (gl) {
            EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        }
        gl.reset();
    }

    std::unique_ptr<ffglhost::HeadlessGL> gl;
};
