/*
 * Reads GL state into named items, builds the fixed state a host must find after a frame, and
 * lists by name where the two differ. captureGLState and stateHostMustFind produce items with the
 * same names and value shapes, so stateDifferences can pair them. Colours are held as rounded
 * thousandths on both sides, so they compare as integers. One pixel-store table drives capture,
 * expectation and applyHostPixelStore, so all three cover the same sixteen settings.
 * leaveHostStateDirty and applyHostPixelStore prepare state before a frame; the rest runs after
 * it.
 */
#include "gl_state_audit.h"

#include <cmath>
#include <sstream>

namespace plugintest {

namespace {

// Capture and expectation both stop before 8 and then look at unit 9 alone, so unit 8 is neither
// read nor checked.
constexpr GLuint kPluginTextureUnits = 8;

GLint integer(GLenum name)
{
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

GLint enabled(GLenum capability) { return glIsEnabled(capability) ? 1 : 0; }

GLint textureOnUnit(GLuint unit)
{
    glActiveTexture(GL_TEXTURE0 + unit);
    return integer(GL_TEXTURE_BINDING_2D);
}

std::string unitName(GLuint unit) { return "GL_TEXTURE_BINDING_2D on unit " + std::to_string(unit); }

// In thousandths, so that a colour compares as whole numbers.
std::vector<GLint> clearColour()
{
    GLfloat colour[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, colour);
    std::vector<GLint> thousandths;
    // Scaling and then lround turns float noise into exact integers: 0.3f becomes 300, not 299, so
    // a colour set from kHostClearColor compares equal.
    for (GLfloat channel : colour)
        thousandths.push_back(static_cast<GLint>(std::lround(channel * 1000.0f)));
    return thousandths;
}

std::string describe(const std::vector<GLint>& value)
{
    std::ostringstream text;
    for (size_t i = 0; i < value.size(); ++i) {
        text << (i ? ", " : "");
        // Values above 255 print in hex, so enum values such as GL_FUNC_ADD read like header
        // constants; flags and small counts stay decimal, while a row length of 1920 prints as
        // 0x780.
        if (value[i] > 255)
            text << "0x" << std::hex << value[i] << std::dec;
        else
            text << value[i];
    }
    return text.str();
}

} // namespace

GLStateSnapshot captureGLState()
{
    GLStateSnapshot state;
    // glGetError returns and clears one error flag; it is read first so that the frame's error,
    // not one raised by the queries below, is what gets reported.
    state.push_back({"glGetError", {static_cast<GLint>(glGetError())}});
    state.push_back({"GL_CURRENT_PROGRAM", {integer(GL_CURRENT_PROGRAM)}});
    state.push_back({"GL_VERTEX_ARRAY_BINDING", {integer(GL_VERTEX_ARRAY_BINDING)}});
    state.push_back({"GL_ARRAY_BUFFER_BINDING", {integer(GL_ARRAY_BUFFER_BINDING)}});

    // Saved before textureOnUnit starts switching units and restored once unit 9 has been read, so
    // capture does not disturb the active unit it reports.
    const GLint activeUnit = integer(GL_ACTIVE_TEXTURE);
    state.push_back({"GL_ACTIVE_TEXTURE", {activeUnit}});
    for (GLuint unit = 0; unit < kPluginTextureUnits; ++unit)
        state.push_back({unitName(unit), {textureOnUnit(unit)}});
    state.push_back({unitName(kHostTextureUnit), {textureOnUnit(kHostTextureUnit)}});
    glActiveTexture(static_cast<GLenum>(activeUnit));

    state.push_back({"GL_DRAW_FRAMEBUFFER_BINDING", {integer(GL_DRAW_FRAMEBUFFER_BINDING)}});
    state.push_back({"GL_READ_FRAMEBUFFER_BINDING", {integer(GL_READ_FRAMEBUFFER_BINDING)}});
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    state.push_back({"GL_VIEWPORT", {viewport[0], viewport[1], viewport[2], viewport[3]}});

    state.push_back({"GL_BLEND", {enabled(GL_BLEND)}});
    state.push_back({"GL_BLEND_EQUATION_RGB", {integer(GL_BLEND_EQUATION_RGB)}});
    state.push_back({"GL_BLEND_EQUATION_ALPHA", {integer(GL_BLEND_EQUATION_ALPHA)}});
    state.push_back({"GL_BLEND_SRC_RGB", {integer(GL_BLEND_SRC_RGB)}});
    state.push_back({"GL_BLEND_DST_RGB", {integer(GL_BLEND_DST_RGB)}});
    state.push_back({"GL_BLEND_SRC_ALPHA", {integer(GL_BLEND_SRC_ALPHA)}});
    state.push_back({"GL_BLEND_DST_ALPHA", {integer(GL_BLEND_DST_ALPHA)}});
    state.push_back({"GL_SCISSOR_TEST", {enabled(GL_SCISSOR_TEST)}});
    state.push_back({"GL_DEPTH_TEST", {enabled(GL_DEPTH_TEST)}});
    state.push_back({"GL_CULL_FACE", {enabled(GL_CULL_FACE)}});

    GLboolean mask[4] = {};
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    state.push_back({"GL_COLOR_WRITEMASK", {mask[0], mask[1], mask[2], mask[3]}});
    state.push_back({"GL_PIXEL_UNPACK_BUFFER_BINDING", {integer(GL_PIXEL_UNPACK_BUFFER_BINDING)}});
    state.push_back({"GL_PIXEL_PACK_BUFFER_BINDING", {integer(GL_PIXEL_PACK_BUFFER_BINDING)}});
    // Each of the sixteen settings is read under its table name, the same name stateHostMustFind
    // uses.
    for (const PixelStoreSetting& setting : kPixelStoreSettings)
        state.push_back({setting.name, {integer(setting.pname)}});
    state.push_back({"GL_COLOR_CLEAR_VALUE", clearColour()});
    return state;
}

GLStateSnapshot stateHostMustFind(GLuint hostFramebuffer, const std::array<GLint, 4>& hostViewport,
                                  GLuint hostTextureOnUnit9, const HostPixelStore& pixelStore)
{
    const auto fbo = static_cast<GLint>(hostFramebuffer);
    GLStateSnapshot state = {
        {"glGetError", {GL_NO_ERROR}},
        {"GL_CURRENT_PROGRAM", {0}},
        {"GL_VERTEX_ARRAY_BINDING", {0}},
        {"GL_ARRAY_BUFFER_BINDING", {0}},
        {"GL_ACTIVE_TEXTURE", {GL_TEXTURE0}},
    };
    for (GLuint unit = 0; unit < kPluginTextureUnits; ++unit)
        state.push_back({unitName(unit), {0}});
    // Unit 9 must still hold the host's texture, while every plug-in unit must be empty.
    state.push_back({unitName(kHostTextureUnit), {static_cast<GLint>(hostTextureOnUnit9)}});
    const GLStateSnapshot rest = {
        {"GL_DRAW_FRAMEBUFFER_BINDING", {fbo}},
        {"GL_READ_FRAMEBUFFER_BINDING", {fbo}},
        {"GL_VIEWPORT", {hostViewport[0], hostViewport[1], hostViewport[2], hostViewport[3]}},
        {"GL_BLEND", {0}},
        {"GL_BLEND_EQUATION_RGB", {GL_FUNC_ADD}},
        {"GL_BLEND_EQUATION_ALPHA", {GL_FUNC_ADD}},
        {"GL_BLEND_SRC_RGB", {GL_ONE}},
        {"GL_BLEND_DST_RGB", {GL_ZERO}},
        {"GL_BLEND_SRC_ALPHA", {GL_ONE}},
        {"GL_BLEND_DST_ALPHA", {GL_ZERO}},
        {"GL_SCISSOR_TEST", {0}},
        {"GL_DEPTH_TEST", {0}},
        {"GL_CULL_FACE", {0}},
        {"GL_COLOR_WRITEMASK", {1, 1, 1, 1}},
        {"GL_PIXEL_UNPACK_BUFFER_BINDING", {static_cast<GLint>(pixelStore.unpackBuffer)}},
        {"GL_PIXEL_PACK_BUFFER_BINDING", {static_cast<GLint>(pixelStore.packBuffer)}},
    };
    state.insert(state.end(), rest.begin(), rest.end());
    // Unpack alignment is expected at 4 whatever the store holds; every other setting takes the
    // store's value, or the table default when unset: for example 7 for GL_PACK_ROW_LENGTH in the
    // careless store, and 0 for GL_PACK_IMAGE_HEIGHT.
    for (const PixelStoreSetting& setting : kPixelStoreSettings)
        state.push_back({setting.name, {setting.pname == GL_UNPACK_ALIGNMENT ? 4 : pixelStore.valueOf(setting.pname)}});
    std::vector<GLint> clear;
    // Rounded exactly as clearColour does, so {0.2, 0.3, 0.4, 0.5} becomes {200, 300, 400, 500}.
    for (GLfloat channel : kHostClearColor)
        clear.push_back(static_cast<GLint>(std::lround(channel * 1000.0f)));
    state.push_back({"GL_COLOR_CLEAR_VALUE", clear});
    return state;
}

std::vector<std::string> stateDifferences(const GLStateSnapshot& actual, const GLStateSnapshot& expected)
{
    std::vector<std::string> differences;
    for (const GLStateItem& want : expected) {
        // An expected item absent from actual is reported as not read, items found only in actual
        // are ignored, and if a name appears twice in actual the last one is compared.
        const GLStateItem* found = nullptr;
        for (const GLStateItem& item : actual)
            if (item.name == want.name)
                found = &item;
        if (!found)
            differences.push_back(want.name + " was not read");
        else if (found->value != want.value)
            differences.push_back(want.name + " is " + describe(found->value) + ", expected " + describe(want.value));
    }
    return differences;
}

// Shared by capture, expectation, applyHostPixelStore and valueOf; the third field is what valueOf
// falls back to for a setting the host left unchanged.
const PixelStoreSetting kPixelStoreSettings[16] = {
    {"GL_PACK_ROW_LENGTH", GL_PACK_ROW_LENGTH, 0},
    {"GL_PACK_IMAGE_HEIGHT", GL_PACK_IMAGE_HEIGHT, 0},
    {"GL_PACK_SKIP_ROWS", GL_PACK_SKIP_ROWS, 0},
    {"GL_PACK_SKIP_PIXELS", GL_PACK_SKIP_PIXELS, 0},
    {"GL_PACK_SKIP_IMAGES", GL_PACK_SKIP_IMAGES, 0},
    {"GL_PACK_ALIGNMENT", GL_PACK_ALIGNMENT, 4},
    {"GL_PACK_SWAP_BYTES", GL_PACK_SWAP_BYTES, 0},
    {"GL_PACK_LSB_FIRST", GL_PACK_LSB_FIRST, 0},
    {"GL_UNPACK_ROW_LENGTH", GL_UNPACK_ROW_LENGTH, 0},
    {"GL_UNPACK_IMAGE_HEIGHT", GL_UNPACK_IMAGE_HEIGHT, 0},
    {"GL_UNPACK_SKIP_ROWS", GL_UNPACK_SKIP_ROWS, 0},
    {"GL_UNPACK_SKIP_PIXELS", GL_UNPACK_SKIP_PIXELS, 0},
    {"GL_UNPACK_SKIP_IMAGES", GL_UNPACK_SKIP_IMAGES, 0},
    {"GL_UNPACK_SWAP_BYTES", GL_UNPACK_SWAP_BYTES, 0},
    {"GL_UNPACK_LSB_FIRST", GL_UNPACK_LSB_FIRST, 0},
    {"GL_UNPACK_ALIGNMENT", GL_UNPACK_ALIGNMENT, 4},
};

GLint HostPixelStore::valueOf(GLenum name) const
{
    // The host's own settings win; if a name is listed twice, the first entry is used.
    for (const auto& [pname, value] : settings)
        if (pname == name)
            return value;
    // A name in neither list yields 0.
    for (const PixelStoreSetting& setting : kPixelStoreSettings)
        if (setting.pname == name)
            return setting.defaultValue;
    return 0;
}

void applyHostPixelStore(const HostPixelStore& store)
{
    // A default store binds 0 to both targets, which also releases buffers bound by an earlier
    // store.
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, store.unpackBuffer);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, store.packBuffer);
    // With a default store every setting returns to its table value, so a call with an empty store
    // resets all of them.
    for (const PixelStoreSetting& setting : kPixelStoreSettings)
        glPixelStorei(setting.pname, store.valueOf(setting.pname));
}

void leaveHostStateDirty()
{
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_SUBTRACT);
    // glBlendFunc sets both the RGB and alpha factors, so all four factor items differ from the
    // expected ONE and ZERO; glBlendEquation likewise changes both equations.
    glBlendFunc(GL_DST_ALPHA, GL_SRC_COLOR);
    glEnable(GL_SCISSOR_TEST);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glColorMask(GL_TRUE, GL_FALSE, GL_TRUE, GL_FALSE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 8);
    // Unit 3 is left active, so a frame that assumes unit 0 is active and never sets it ends with
    // the wrong GL_ACTIVE_TEXTURE.
    glActiveTexture(GL_TEXTURE3);
}

// Indents each line by two spaces and ends it with a newline; no lines give an empty string.
std::string joinLines(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += "  " + line + "\n";
    return text;
}

} // namespace plugintest
