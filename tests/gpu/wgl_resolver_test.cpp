// Windows only: getGLProc against a stand-in opengl32.dll (fake_opengl32.cpp) that answers chosen values.
// Drivers report an unresolved name from wglGetProcAddress as 0, 1, 2, 3 or -1; only those five send the
// resolver on to the module's own exports, everything else the context answers is taken as the address.
#include "fake_opengl32.h"
#include "gpu/gl_loader.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>

namespace {

using Probe = int (*)();

enum class Source { Context, Export, RawValue, Nothing };

struct ResolveCase {
    const char* name;
    Source source;
    int returns;         // what the resolved function returns (Context, Export)
    intptr_t rawValue;   // the address itself (RawValue)
};

const ResolveCase kCases[] = {
    {"glServedByContext", Source::Context, fakegl::kServedByContext, 0},
    {"glServedByBoth", Source::Context, fakegl::kBothFromContext, 0},
    {"glAnsweredZero", Source::Export, fakegl::kExportedZero, 0},
    {"glAnsweredOne", Source::Export, fakegl::kExportedOne, 0},
    {"glAnsweredTwo", Source::Export, fakegl::kExportedTwo, 0},
    {"glAnsweredThree", Source::Export, fakegl::kExportedThree, 0},
    {"glAnsweredAllOnes", Source::Export, fakegl::kExportedAllOnes, 0},
    {"glOnlyExported", Source::Export, fakegl::kOnlyExported, 0},
    {"glAnsweredFour", Source::RawValue, 0, 4},
    {"glAnsweredTwoNowhere", Source::Nothing, 0, 0},
    {"glUnknownEverywhere", Source::Nothing, 0, 0},
};

// Not null, not one of the failure values, and above the first 64 KiB, which Windows never maps.
bool isCodeAddress(const void* address) {
    const auto value = reinterpret_cast<uintptr_t>(address);
    return value > 0xFFFF && value != UINTPTR_MAX;
}

template <typename Function>
Function functionAt(const void* address) {
    return reinterpret_cast<Function>(const_cast<void*>(address));
}

TEST(WglResolver, FiveFailureValuesFallBackToTheModuleExports) {
    gpu::getGLProc("glOnlyExported");  // the first call loads the module
    const HMODULE module = GetModuleHandleA("opengl32.dll");
    ASSERT_NE(module, nullptr) << "getGLProc loaded no opengl32.dll";
    const auto marker = functionAt<Probe>(reinterpret_cast<void*>(GetProcAddress(module, "fakeOpenGL32")));
    ASSERT_TRUE(marker && marker() == fakegl::kMarker)
        << "the system's opengl32.dll was loaded instead of the stand-in next to the test program";

    for (const ResolveCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const void* address = reinterpret_cast<void*>(gpu::getGLProc(c.name));
        switch (c.source) {
            case Source::Context:
            case Source::Export:
                // Checked before the call: calling a failure value would crash the test instead of failing it.
                if (c.source == Source::Export) {
                    ASSERT_EQ(address, reinterpret_cast<void*>(GetProcAddress(module, c.name)));
                } else {
                    ASSERT_TRUE(isCodeAddress(address)) << address;
                }
                EXPECT_EQ(functionAt<Probe>(address)(), c.returns);
                break;
            case Source::RawValue:
                EXPECT_EQ(reinterpret_cast<intptr_t>(address), c.rawValue);
                break;
            case Source::Nothing:
                EXPECT_EQ(address, nullptr);
                break;
        }
    }
}

}  // namespace
