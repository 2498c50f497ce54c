// Uniform lookups run every frame, so once a name is cached a lookup must not allocate. Counting allocations
// means replacing the global operator new, which is why this lives in an executable of its own.
#include "gl_fixture.h"

#include "gpu/shader_program.h"

#include <cstdlib>
#include <new>

namespace {
unsigned long long allocationCount = 0;  // GL runs on the test thread; Mesa's threads use malloc, not new
}

// new and delete both go through malloc and free, so they do match; GCC cannot see that once the sanitizers
// change inlining.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new(std::size_t size) {
    ++allocationCount;
    if (void* block = std::malloc(size ? size : 1)) return block;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }

namespace gputest {
namespace {

using UniformAllocationTest = GLTest;

TEST_F(UniformAllocationTest, CachedLookupsAllocateNothing) {
    gpu::ShaderProgram program;
    std::string diagnostics;
    ASSERT_TRUE(gpu::buildProgram(program,
                                  "uniform vec4 uSrcP;\nuniform vec4 uFlowParametersWithALongName;\nin vec2 vUV;\n"
                                  "out vec4 oCol;\nvoid main() { oCol = uSrcP + uFlowParametersWithALongName + "
                                  "vec4(vUV, 0.0, 0.0); }\n",
                                  &diagnostics))
        << diagnostics;
    // A long name, beyond any small-string buffer, so that copying it would have to allocate.
    const char* const names[] = {"uSrcP", "uFlowParametersWithALongName", "uAbsentUniformWithAnEvenLongerName"};
    GLint firstLookup[3] = {};
    for (size_t index = 0; index < 3; ++index) firstLookup[index] = program.uniform(names[index]);

    // The counter must see the library's allocations at all: a name seen for the first time is copied.
    const unsigned long long beforeNewName = allocationCount;
    program.uniform("uNeverSeenBeforeAndTooLongForAnyInlineBuffer");
    ASSERT_GT(allocationCount - beforeNewName, 0u);

    GLint lastLookup[3] = {};
    const unsigned long long before = allocationCount;
    for (int frame = 0; frame < 100; ++frame)
        for (size_t index = 0; index < 3; ++index) lastLookup[index] = program.uniform(names[index]);
    EXPECT_EQ(allocationCount - before, 0u);
    for (size_t index = 0; index < 3; ++index) EXPECT_EQ(lastLookup[index], firstLookup[index]) << names[index];
    program.release();
}

}  // namespace
}  // namespace gputest
