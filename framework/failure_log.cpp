/*
 * Writes the plug-in's failure messages to the log with its name in front. FailureLog drops
 * repeats of a failure it has already reported. loadGLOrTellHost says why OpenGL could not be
 * loaded. programFailureText shortens a shader build's diagnostics to a few lines for one message.
 */
#include "framework/failure_log.h"

#include "ffgl/plugin_definition.h"
#include "framework/log.h"
#include "gpu/gl_loader.h"

#include <cstddef>
#include <cstdio>

namespace fx {
namespace {

constexpr size_t kLineBytes = 512;
constexpr int kDiagnosticLines = 3;        // the first error or two, not a driver's whole listing
constexpr size_t kDiagnosticBytes = 320;

} // namespace

void FailureLog::report(Failure failure, const char* text)
{
    // reported_ holds one bit per failure, so each failure is logged at most once by the same
    // FailureLog.
    if (reported_ & bit(failure))
        return;
    reported_ |= bit(failure);
    logAsPlugin(text);
}

void logAsPlugin(const char* text)
{
    // The host's name field is 16 bytes without a terminator; trailing blanks or NULs pad shorter names.
    const PluginInfoStruct* info = ffgl::pluginDefinition().info;
    // nameLength ends just after the last non-blank character before any NUL, and never passes 16.
    // For example, "Blur" padded with spaces gives 4, while interior spaces are kept.
    int nameLength = 0;
    if (info)
        for (int i = 0; i < 16 && info->PluginName[i] != '\0'; ++i)
            if (info->PluginName[i] != ' ')
                nameLength = i + 1;
    char line[kLineBytes];
    // %.*s prints exactly nameLength characters, so the unterminated name field is never read past
    // its end. The whole line is cut to 511 characters.
    std::snprintf(line, sizeof line, "%.*s: %s", nameLength, info ? info->PluginName : "", text ? text : "");
    logMessage(line);
}

bool loadGLOrTellHost()
{
    if (gpu::loadGL())
        return true;
    const gpu::ContextVersion found = gpu::contextVersionFound();
    char text[200];
    // A major version of 0 means the version is unknown and gets the generic message. A 3.2
    // context gets the version message; 4.1 does not.
    if (found.major > 0 && (found.major < 3 || (found.major == 3 && found.minor < 3)))
        std::snprintf(text, sizeof text,
                      "needs OpenGL 3.3 or newer, the host's context is OpenGL %d.%d; the effect is not available",
                      found.major, found.minor);
    else
        std::snprintf(text, sizeof text, "cannot load OpenGL in the host's context; the effect is not available");
    logAsPlugin(text);
    return false;
}

std::string programFailureText(const char* program, const std::string& diagnostics)
{
    std::string text = std::string("the ") + program + " program does not build";
    std::string detail;
    int lines = 0;
    size_t start = 0;
    // Joins at most three non-empty lines with " | ". Blank lines are skipped without counting,
    // and trailing carriage returns, spaces and NULs are trimmed.
    while (start < diagnostics.size() && lines < kDiagnosticLines) {
        size_t end = diagnostics.find('\n', start);
        if (end == std::string::npos)
            end = diagnostics.size();
        std::string line = diagnostics.substr(start, end - start);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\0'))
            line.pop_back();
        if (!line.empty()) {
            detail += (detail.empty() ? "" : " | ") + line;
            ++lines;
        }
        start = end + 1;
    }
    // The joined detail is cut at 320 bytes, possibly in the middle of a line, and "..." is added.
    if (detail.size() > kDiagnosticBytes)
        detail = detail.substr(0, kDiagnosticBytes) + "...";
    if (!detail.empty())
        text += ": " + detail;
    return text;
}

} // namespace fx
