/*
 * Implements the PluginGLTest fixture. SetUp loads every plug-in file in kAllFiles, makes the
 * headless GL context and, when MESA_GLSL_VERSION_OVERRIDE is set, checks the context's GLSL
 * version. The helpers store every instance, input texture and framebuffer they create in the
 * fixture's vectors, so TearDown can release them while the context is still alive. TearDown runs
 * in a fixed order: instances, then textures and framebuffers, then a check for a pending GL
 * error, then deinitialise on each library, and last the context and the libraries themselves.
 */
#include "plugin_gl_test.h"

#include "ffglhost/host_frame.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace plugintest {

namespace {

// SetUp loads every one of these files, so a test fails in SetUp when any file cannot be opened,
// even a test that uses only one of them.
const PluginFile kAllFiles[] = {PluginFile::Morvanith, PluginFile::SourceFixture, PluginFile::ThrowingFixture,
                                PluginFile::FailedBuildFixture, PluginFile::DirtyStateFixture};

// MORVANITH_TEST_GL_VERSION=MAJOR.MINOR runs every test in a context capped at that version, as older
// drivers offer; unset, the newest core context the driver has.
ffglhost::ContextRequest contextRequest()
{
    // The default request stands unless sscanf fills both numbers. A partial parse such as "4"
    // returns 1 and leaves the cap off, although the parsed major is still written into the
    // request.
    ffglhost::ContextRequest request;
    const char* version = std::getenv("MORVANITH_TEST_GL_VERSION");
    if (version && std::sscanf(version, "%d.%d", &request.major, &request.minor) == 2)
        request.capAtRequested = true;
    return request;
}

} // namespace

void PluginGLTest::SetUp()
{
    // Libraries load before the context is made. ASSERT_NE only returns from SetUp, so a derived
    // fixture must check HasFatalFailure after calling it, as StylePresetTest does.
    for (PluginFile file : kAllFiles) {
        std::string error;
        auto library = openPlugin(file, error);
        ASSERT_NE(library, nullptr) << error;
        libraries_[file] = std::move(library);
    }
    std::string error;
    gl_ = ffglhost::HeadlessGL::create(contextRequest(), error);
    ASSERT_NE(gl_, nullptr) << error;
    // The override is read as digits with no dot: the first character is the major and the rest
    // the minor, so "330" becomes "3.30". The reported string must start with that, since rfind at
    // position 0 is a prefix test.
    if (const char* glsl = std::getenv("MESA_GLSL_VERSION_OVERRIDE")) {
        const auto* reported = reinterpret_cast<const char*>(glGetString(GL_SHADING_LANGUAGE_VERSION));
        ASSERT_NE(reported, nullptr);
        const std::string wanted = std::string(glsl, 1) + "." + std::string(glsl + 1);
        ASSERT_EQ(std::string(reported).rfind(wanted, 0), 0u)
            << "the context offers GLSL " << reported << ", not the " << wanted << " this run is for";
    }
}

void PluginGLTest::TearDown()
{
    // Without a context nothing GL-side was created, so only the libraries are deinitialised.
    if (gl_) {
        instances_.clear();  // deinstantiation makes GL calls: the context is still current
        for (auto& texture : inputs_)
            ffglhost::releaseInputTexture(*texture);
        for (auto& framebuffer : targets_)
            ffglhost::releaseHostFramebuffer(*framebuffer);
        // The check comes after the releases, so an error left by a plug-in's deinstantiation or
        // by the releases themselves fails the test.
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "a GL error is left after teardown";
    }
    // Every instance is gone by now. This also runs when the context failed, because the libraries
    // were loaded first; every stored entry is non-null, since SetUp asserts before storing.
    for (auto& entry : libraries_)
        EXPECT_EQ(entry.second->deinitialise(), ffgl::kSuccess);
    // The context is dropped before the libraries are unloaded.
    gl_.reset();
    libraries_.clear();
}

FFInstanceID PluginGLTest::instantiate(PluginFile file, GLsizei width, GLsizei height)
{
    const FFGLViewportStruct viewport{0, 0, static_cast<FFUInt32>(width), static_cast<FFUInt32>(height)};
    auto instance = ffglhost::PluginInstance::instantiate(plugin(file), viewport);
    if (!instance) {
        ADD_FAILURE() << environmentVariableOf(file) << " refused FF_INSTANTIATE_GL";
        return nullptr;
    }
    // From here instances_ owns the instance until deinstantiate or TearDown; the id is read from
    // the stored object.
    instances_.push_back(std::move(*instance));
    return instances_.back().id();
}

FFUInt32 PluginGLTest::deinstantiate(FFInstanceID instance)
{
    // Finds the instance by id. An unknown id, or one already given back, fails the test and
    // answers kFail without calling the plug-in.
    auto found = std::find_if(instances_.begin(), instances_.end(),
                              [instance](const ffglhost::PluginInstance& live) { return live.id() == instance; });
    if (found == instances_.end()) {
        ADD_FAILURE() << "no live instance " << instance;
        return ffgl::kFail;
    }
    // The plug-in's answer is kept for the caller, and the entry is erased either way, so
    // TearDown's clear never reaches this instance again.
    const FFUInt32 answer = found->deinstantiate();
    instances_.erase(found);
    return answer;
}

const ffglhost::InputTexture& PluginGLTest::input(const ffglhost::InputTextureDesc& desc,
                                                  const std::vector<uint8_t>& pixels)
{
    // Each texture is held through a unique_ptr, so the returned reference stays valid as the
    // vector grows. A zero texture name is a non-fatal failure; the texture is still returned and
    // still released at teardown.
    inputs_.push_back(std::make_unique<ffglhost::InputTexture>(ffglhost::createInputTexture(desc, pixels)));
    EXPECT_NE(inputs_.back()->texture, 0u) << "input texture " << desc.width << "x" << desc.height;
    return *inputs_.back();
}

const ffglhost::InputTexture& PluginGLTest::input(GLsizei width, GLsizei height, const std::vector<uint8_t>& pixels)
{
    ffglhost::InputTextureDesc desc;
    desc.width = width;
    desc.height = height;
    return input(desc, pixels);
}

const ffglhost::HostFramebuffer& PluginGLTest::target(GLsizei width, GLsizei height)
{
    // Same ownership as the inputs; an incomplete framebuffer fails the test but is still
    // returned.
    targets_.push_back(std::make_unique<ffglhost::HostFramebuffer>(ffglhost::createHostFramebuffer(width, height)));
    EXPECT_TRUE(ffglhost::isComplete(*targets_.back())) << "host framebuffer " << width << "x" << height;
    return *targets_.back();
}

void PluginGLTest::useRangedValues(PluginFile file) const
{
    const ffglhost::PluginLibrary& library = plugin(file);
    // Asks FF_GET_RANGE of each parameter in turn; a plug-in whose count query fails counts as
    // having none, so nothing is asked.
    const FFUInt32 count = library.numParameters().value_or(0);
    for (FFUInt32 index = 0; index < count; ++index)
        EXPECT_TRUE(library.parameterRange(index)) << "FF_GET_RANGE of parameter " << index;
}

FFUInt32 PluginGLTest::frame(PluginFile file, FFInstanceID instance, const ffglhost::InputTexture* source,
                             const ffglhost::HostFramebuffer& output) const
{
    // The answer comes straight from processFrame, and tests compare it with ffgl::kSuccess.
    return ffglhost::processFrame(plugin(file), instance, source, output);
}

} // namespace plugintest
