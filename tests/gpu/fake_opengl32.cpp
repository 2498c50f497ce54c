// A stand-in opengl32.dll for the resolver test. Windows looks in the program's own folder before the system
// folder, so placed next to the test program it is the module the library's LoadLibraryA("opengl32.dll")
// gets. Its wglGetProcAddress answers each name with a chosen value, and it exports some names itself; every
// function returns its own number, so the test can tell where an address came from.
#include "fake_opengl32.h"

#include <cstdint>
#include <cstring>

// windows.h would declare wglGetProcAddress as an import; this module defines it.
using Proc = intptr_t(__stdcall*)();

namespace {

int servedByContext() { return fakegl::kServedByContext; }
int bothFromContext() { return fakegl::kBothFromContext; }

struct ContextAnswer {
    const char* name;
    Proc address;
};

Proc value(intptr_t raw) { return reinterpret_cast<Proc>(raw); }
Proc function(int (*address)()) { return reinterpret_cast<Proc>(reinterpret_cast<void*>(address)); }

const ContextAnswer kContextAnswers[] = {
    {"glServedByContext", function(&servedByContext)},
    {"glServedByBoth", function(&bothFromContext)},
    {"glAnsweredZero", value(0)},
    {"glAnsweredOne", value(1)},
    {"glAnsweredTwo", value(2)},
    {"glAnsweredThree", value(3)},
    {"glAnsweredAllOnes", value(-1)},
    {"glAnsweredFour", value(4)},
    {"glAnsweredTwoNowhere", value(2)},
};

}  // namespace

extern "C" {

__declspec(dllexport) Proc __stdcall wglGetProcAddress(const char* name) {
    for (const ContextAnswer& answer : kContextAnswers)
        if (name && std::strcmp(answer.name, name) == 0) return answer.address;
    return nullptr;
}

__declspec(dllexport) int fakeOpenGL32() { return fakegl::kMarker; }
__declspec(dllexport) int glServedByBoth() { return fakegl::kBothFromExport; }
__declspec(dllexport) int glAnsweredZero() { return fakegl::kExportedZero; }
__declspec(dllexport) int glAnsweredOne() { return fakegl::kExportedOne; }
__declspec(dllexport) int glAnsweredTwo() { return fakegl::kExportedTwo; }
__declspec(dllexport) int glAnsweredThree() { return fakegl::kExportedThree; }
__declspec(dllexport) int glAnsweredAllOnes() { return fakegl::kExportedAllOnes; }
__declspec(dllexport) int glAnsweredFour() { return fakegl::kExportedFour; }
__declspec(dllexport) int glOnlyExported() { return fakegl::kOnlyExported; }

}  // extern "C"
