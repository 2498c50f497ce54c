// Windows only: wglGetProcAddress serves what the context adds, while the OpenGL 1.1 names live only in
// opengl32.dll's own exports. A plug-in that relied on the context's resolver alone could not even ask for
// the GL version, so Morvanith working in such a context proves its fallback to the module's exports.
#include "pictures.h"
#include "plugin_gl_test.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace plugintest {
namespace {

constexpr FFUInt32 kDryWet = 17;
constexpr FFUInt32 kFxOpacity = 23;

// The OpenGL 1.1 functions Morvanith's frames call.
const char* const kOpenGL11Names[] = {"glGetString",     "glGetIntegerv", "glGetError",   "glViewport",
                                      "glBindTexture",   "glGenTextures", "glTexParameteri", "glPixelStorei",
                                      "glTexImage2D",    "glDeleteTextures", "glDisable",  "glBlendFunc",
                                      "glColorMask",     "glDrawArrays"};

bool contextResolves(const char* name)
{
    const auto address = reinterpret_cast<intptr_t>(wglGetProcAddress(name));
    return address != 0 && address != 1 && address != 2 && address != 3 && address != -1;
}

TEST_F(PluginGLTest, OpenGL11NamesComeFromOpenGL32Exports)
{
    const HMODULE openGL = GetModuleHandleA("opengl32.dll");
    ASSERT_NE(openGL, nullptr);
    std::vector<std::string> onlyExported;
    for (const char* name : kOpenGL11Names) {
        EXPECT_NE(GetProcAddress(openGL, name), nullptr) << name << " is not exported by opengl32.dll";
        if (!contextResolves(name))
            onlyExported.emplace_back(name);
    }
    if (onlyExported.empty())
        GTEST_SKIP() << "this driver's wglGetProcAddress also serves every OpenGL 1.1 name, so nothing here "
                        "depends on the fallback";
    SCOPED_TRACE("only exported: " + onlyExported.front() + " and " + std::to_string(onlyExported.size() - 1) +
                 " more");

    useRangedValues(PluginFile::Morvanith);
    const ffglhost::PluginLibrary& morvanith = plugin(PluginFile::Morvanith);
    FFInstanceID id = instantiate(PluginFile::Morvanith);
    ASSERT_NE(id, nullptr) << "the version gate needs glGetString and glGetIntegerv";
    // At half opacity the output is the effect's own blit, not the pass-through fallback.
    ASSERT_EQ(morvanith.setFloatParameter(id, kDryWet, 0.0f), ffgl::kSuccess);
    ASSERT_EQ(morvanith.setFloatParameter(id, kFxOpacity, 0.5f), ffgl::kSuccess);
    const Pixels picture = testPicture(kFrameWidth, kFrameHeight);
    const auto& output = target();
    ASSERT_EQ(frame(PluginFile::Morvanith, id, &input(kFrameWidth, kFrameHeight, picture), output), ffgl::kSuccess);
    EXPECT_TRUE(picturesMatch(ffglhost::readPixelsRGBA8(output), scaledPicture(picture, 0.5f), kFrameWidth, 1));
}

} // namespace
} // namespace plugintest
