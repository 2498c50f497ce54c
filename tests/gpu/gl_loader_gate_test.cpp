// The version gate decides once per process, so each case is its own executable: GATE_MAJOR.GATE_MINOR is the
// version the first context reports, GATE_PASSES whether loadGL must accept it.
#include "gpu/gl_loader.h"
#include "ffglhost/gl_call_counter.h"
#include "ffglhost/headless_gl.h"

#include <gtest/gtest.h>

namespace {

TEST(GLLoaderGate, FirstContextVersionDecidesForTheProcess) {
    std::string error;
    ffglhost::ContextRequest request;
    request.major = GATE_MAJOR;
    request.minor = GATE_MINOR;
    request.capAtRequested = true;
    auto capped = ffglhost::HeadlessGL::create(request, error);
    ASSERT_TRUE(capped) << error;
    ASSERT_EQ(capped->majorVersion(), GATE_MAJOR);
    ASSERT_EQ(capped->minorVersion(), GATE_MINOR);

    EXPECT_EQ(gpu::loadGL(), GATE_PASSES != 0) << "GL " << capped->versionString();

    glcount::Scope counting;
    EXPECT_EQ(gpu::loadGL(), GATE_PASSES != 0) << "second call";
    EXPECT_EQ(gpu::loadGL(), GATE_PASSES != 0) << "third call";
    EXPECT_EQ(glcount::total(), 0u) << "later calls only return the stored outcome: " << glcount::summary();
}

}  // namespace
