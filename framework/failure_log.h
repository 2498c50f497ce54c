// What the host's log hears about: failures that change what the user sees (a layer that shows its input
// unchanged, or nothing), one line each, prefixed with the plug-in's name. A failure that repeats every frame
// is told once, and again only after it cleared and came back. The normal path neither logs nor allocates.
#pragma once

#include <cstdint>
#include <string>

namespace fx {

enum class Failure : uint32_t {
    OutputProgram,  // the framework's pass-through program did not build
    EffectProgram,  // one of the effect's programs did not build
    Canvas,         // a canvas or render target could not be created
};

class FailureLog {
public:
    // Logs "NAME: text" unless this failure was logged and has not cleared since.
    void report(Failure failure, const char* text);
    void clear(Failure failure) { reported_ &= ~bit(failure); }

private:
    static uint32_t bit(Failure failure) { return 1u << static_cast<uint32_t>(failure); }
    uint32_t reported_ = 0;
};

// "NAME: text" through the host's log sink, NAME being the plug-in's name as the host lists it. The line is
// cut at 511 bytes and built in place: safe on a failing render thread.
void logAsPlugin(const char* text);

// gpu::loadGL for a host's instantiation: when the context is refused, one line tells the host's log why
// (the version found, or that OpenGL could not be loaded). Every refused instantiation tells it once.
bool loadGLOrTellHost();

// "the NAME program does not build: " and the first lines of the driver's message, on one line.
std::string programFailureText(const char* program, const std::string& diagnostics);

} // namespace fx
