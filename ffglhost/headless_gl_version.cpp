// What EGL and WGL contexts share once current: the version and profile they report, and the check of a cap.
#include "ffglhost/headless_gl.h"

namespace ffglhost {

bool HeadlessGL::readVersion(const ContextRequest& request, const std::string& capHint, std::string& error) {
    glGetIntegerv(GL_MAJOR_VERSION, &major_);
    glGetIntegerv(GL_MINOR_VERSION, &minor_);
    GLint profile = 0;
    glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
    core_ = (profile & GL_CONTEXT_CORE_PROFILE_BIT) != 0;
    if (request.capAtRequested && (major_ != request.major || minor_ != request.minor)) {
        error = "asked for GL " + std::to_string(request.major) + "." + std::to_string(request.minor) +
                " exactly, the driver gave " + versionString() + " (" + capHint + ")";
        return false;
    }
    return true;
}

std::string HeadlessGL::versionString() const {
    const GLubyte* text = glGetString(GL_VERSION);
    return text ? reinterpret_cast<const char*>(text) : "";
}

std::string HeadlessGL::rendererString() const {
    const GLubyte* text = glGetString(GL_RENDERER);
    return text ? reinterpret_cast<const char*>(text) : "";
}

}  // namespace ffglhost
