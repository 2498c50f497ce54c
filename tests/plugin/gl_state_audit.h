// The GL state as a list of named items, so a test can say exactly which items a plug-in got wrong:
// against the fixed state every frame must hand back to the host, or against a snapshot taken earlier.
#pragma once

#include <glad/gl.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace plugintest {

struct GLStateItem {
    std::string name;
    std::vector<GLint> value;
};

using GLStateSnapshot = std::vector<GLStateItem>;

// The texture unit above the plug-in's eight where tests leave a host texture bound.
constexpr GLuint kHostTextureUnit = 9;

// The clear colour every submitted frame's host has set: the plug-in clears without changing it.
constexpr std::array<GLfloat, 4> kHostClearColor = {0.2f, 0.3f, 0.4f, 0.5f};

// Pixel-store state a host keeps for its own transfers; a frame must hand it back as it was, except the
// unpack alignment, which every frame leaves at 4.
struct HostPixelStore {
    GLuint unpackBuffer = 0;  // GL_PIXEL_UNPACK_BUFFER
    GLuint packBuffer = 0;    // GL_PIXEL_PACK_BUFFER
    std::vector<std::pair<GLenum, GLint>> settings;  // glPixelStorei values the host changed from GL's defaults

    GLint valueOf(GLenum name) const;
};

// Every glPixelStorei setting with GL's default, the unpack alignment last.
struct PixelStoreSetting {
    const char* name;
    GLenum pname;
    GLint defaultValue;
};
extern const PixelStoreSetting kPixelStoreSettings[16];

// Binds the buffers of `store` and sets every setting to its value there (GL's default unless changed).
void applyHostPixelStore(const HostPixelStore& store);

// Reads the pending GL error first (and so consumes it), then every item; leaves the active unit as found.
GLStateSnapshot captureGLState();

// What a host finds after every frame: no program, vertex array, array buffer or 2D texture on units 0-7,
// unit 0 active, its own framebuffer for drawing and reading, its viewport, blending off with ADD and
// (ONE, ZERO), scissor, depth test and culling off, full colour mask, unpack alignment 4, no GL error,
// and its texture on unit 9, its clear colour and its pixel-store state untouched.
GLStateSnapshot stateHostMustFind(GLuint hostFramebuffer, const std::array<GLint, 4>& hostViewport,
                                  GLuint hostTextureOnUnit9, const HostPixelStore& pixelStore = {});

// One line per item of `expected` whose value in `actual` differs; empty when they agree.
std::vector<std::string> stateDifferences(const GLStateSnapshot& actual, const GLStateSnapshot& expected);

// Host state a careless host might leave before a frame: blending, scissor, depth, culling, a colour mask,
// unpack alignment, another active unit. Leaves the framebuffer, viewport and unit 9 alone.
void leaveHostStateDirty();

std::string joinLines(const std::vector<std::string>& lines);

} // namespace plugintest
