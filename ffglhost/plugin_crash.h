// A plug-in that crashes takes its host's process with it; a host can at least say so. While a thread runs
// the plug-in's code (a plugMain call, the loader running its constructors), a fault there is reported as one
// line naming the plug-in file and the signal, and the process exits with kPluginCrashStatus. A fault anywhere
// else goes on to whatever handled it before (the default action, a sanitizer's report).
#pragma once

#include <string>

namespace ffglhost {

// The exit status of a host whose plug-in crashed.
constexpr int kPluginCrashStatus = 3;

// Installs the handlers for SIGSEGV, SIGBUS, SIGILL, SIGFPE and SIGABRT. `program` prefixes the line;
// `beforeExit` (may be null; must be async-signal-safe) runs before the exit, to end child processes, say.
void reportPluginCrashes(const char* program, void (*beforeExit)() = nullptr);

// Marks the calling thread as running the code of the plug-in file `source` for as long as it lives.
class InPluginCode {
public:
    explicit InPluginCode(const std::string& source);
    ~InPluginCode();
    InPluginCode(const InPluginCode&) = delete;
    InPluginCode& operator=(const InPluginCode&) = delete;

private:
    const char* previous_;
};

}  // namespace ffglhost
