/*
 * Reads a few program, vertex array, texture unit and framebuffer bindings and four enables from
 * the current context, names which of them differ between two reads, and binds a read's values
 * back.
 */
#include "tools/live/gl_state_probe.h"

namespace live {

GLStateProbe GLStateProbe::read() {
    // Called around a plug-in's frame, the reads before and after compare directly.
    GLStateProbe s;
    glGetIntegerv(GL_CURRENT_PROGRAM, &s.program);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &s.vertexArray);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &s.activeTexture);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &s.drawFramebuffer);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &s.readFramebuffer);
    s.blend = glIsEnabled(GL_BLEND);
    s.depth = glIsEnabled(GL_DEPTH_TEST);
    s.scissor = glIsEnabled(GL_SCISSOR_TEST);
    s.cull = glIsEnabled(GL_CULL_FACE);
    return s;
}

// Example: a plug-in that changed the program and left blending on gives "program, blend"; a comma
// goes only between names.
std::string GLStateProbe::changesFrom(const GLStateProbe& before) const {
    std::string changed;
    const auto note = [&](bool differs, const char* what) {
        if (differs) changed += (changed.empty() ? "" : ", ") + std::string(what);
    };
    note(program != before.program, "program");
    note(vertexArray != before.vertexArray, "vertex array");
    note(activeTexture != before.activeTexture, "active texture");
    note(drawFramebuffer != before.drawFramebuffer, "draw framebuffer");
    note(readFramebuffer != before.readFramebuffer, "read framebuffer");
    note(blend != before.blend, "blend");
    note(depth != before.depth, "depth test");
    note(scissor != before.scissor, "scissor");
    note(cull != before.cull, "cull");
    return changed;
}

// The draw and read framebuffers are bound separately because they can differ; the casts undo
// glGetIntegerv's GLint.
void GLStateProbe::restore() const {
    glUseProgram(static_cast<GLuint>(program));
    glBindVertexArray(static_cast<GLuint>(vertexArray));
    glActiveTexture(static_cast<GLenum>(activeTexture));
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawFramebuffer));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readFramebuffer));
    // Each flag picks glEnable or glDisable, so a capability ends as it was read whatever the
    // plug-in set.
    const auto set = [](GLenum cap, GLboolean on) { on ? glEnable(cap) : glDisable(cap); };
    set(GL_BLEND, blend);
    set(GL_DEPTH_TEST, depth);
    set(GL_SCISSOR_TEST, scissor);
    set(GL_CULL_FACE, cull);
}

}  // namespace live
