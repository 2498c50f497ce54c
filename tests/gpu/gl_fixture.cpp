/*
 * Creates and destroys the per-test headless GL context and supplies small state queries and pixel
 * read-backs for the GPU tests. GLTest::SetUp adds the library's table load and an error drain on
 * top of GLContextTest's context creation. The read helpers bind what they need and then put back
 * the previous binding and pack alignment, so checking a test's result does not change the state
 * the test set.
 */
#include "gl_fixture.h"

namespace gputest {

void GLContextTest::SetUp() {
    std::string error;
    gl_ = ffglhost::HeadlessGL::create(ffglhost::ContextRequest{}, error);
    ASSERT_TRUE(gl_) << "no headless GL context: " << error;
}

void GLContextTest::TearDown() {
    // The counter is uninstalled before the context is destroyed.
    glcount::uninstall();
    gl_.reset();
}

void GLTest::SetUp() {
    GLContextTest::SetUp();
    // After a fatal failure in the base SetUp there is no context, so loading the table is
    // skipped.
    if (HasFatalFailure()) return;
    // The first call of the process loads the table; later ones only return the stored outcome.
    ASSERT_TRUE(gpu::loadGL());
    // Drains up to eight pending errors, so tests start with glGetError at GL_NO_ERROR. The bound
    // ends the loop even if errors keep coming.
    for (int reads = 0; reads < 8 && glGetError() != GL_NO_ERROR; ++reads) {
    }
}

GLint getInteger(GLenum name) {
    // A sentinel that shows through when glGetIntegerv writes nothing, as for a name that raises
    // GL_INVALID_ENUM.
    GLint value = -12345;
    glGetIntegerv(name, &value);
    return value;
}

bool isEnabled(GLenum capability) { return glIsEnabled(capability) == GL_TRUE; }

GLint textureBoundOnUnit(GLuint unit) {
    glActiveTexture(GL_TEXTURE0 + unit);
    return getInteger(GL_TEXTURE_BINDING_2D);
}

namespace {

template <typename Value>
std::vector<Value> readFramebuffer(GLuint framebuffer, GLsizei width, GLsizei height, GLenum type) {
    GLint previousRead = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previousRead);
    GLint previousPack = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &previousPack);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    // An alignment of 1 packs rows tightly. A host-set alignment such as 8 could otherwise pad
    // rows beyond the width × 4 values the vector holds.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    std::vector<Value> pixels(size_t(width) * size_t(height) * 4);
    glReadPixels(0, 0, width, height, GL_RGBA, type, pixels.data());
    glPixelStorei(GL_PACK_ALIGNMENT, previousPack);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(previousRead));
    return pixels;
}

}  // namespace

std::vector<float> readFramebufferFloat(GLuint framebuffer, GLsizei width, GLsizei height) {
    return readFramebuffer<float>(framebuffer, width, height, GL_FLOAT);
}

std::vector<uint8_t> readFramebufferRGBA8(GLuint framebuffer, GLsizei width, GLsizei height) {
    return readFramebuffer<uint8_t>(framebuffer, width, height, GL_UNSIGNED_BYTE);
}

std::vector<float> readTextureFloat(GLuint texture, GLsizei width, GLsizei height) {
    GLint previousDraw = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previousDraw);
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    std::vector<float> pixels;
    // The texture is read only if the framebuffer is complete; otherwise the result stays empty.
    if (glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE)
        pixels = readFramebufferFloat(framebuffer, width, height);
    // The caller's draw binding is restored before the temporary framebuffer is deleted.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(previousDraw));
    glDeleteFramebuffers(1, &framebuffer);
    return pixels;
}

}  // namespace gputest
