/*
 * Installs one handler for crash signals and uses a thread-local marker, set by InPluginCode for
 * its lifetime, to tell faults inside plug-in code from faults elsewhere. Inside plug-in code, the
 * handler writes a one-line report with write() alone and exits through _exit. Elsewhere, it
 * restores the action it replaced, so the signal is handled as before. On Windows, only the
 * program name and the callback are stored.
 */
#include "ffglhost/plugin_crash.h"

#include <csignal>
#include <cstring>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace ffglhost {
namespace {

// Read by the handler, so plain storage only: no allocation, no locks.
thread_local const char* tPluginSource = nullptr;
// Fixed size so the handler never allocates; at most 63 characters are copied in, so the last byte
// stays 0.
char gProgram[64] = "host";
void (*gBeforeExit)() = nullptr;

#ifndef _WIN32
constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
// gPrevious[i] holds the action that was replaced for kSignals[i], in the same order.
struct sigaction gPrevious[sizeof kSignals / sizeof kSignals[0]];

const char* signalName(int signal) {
    switch (signal) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGILL: return "SIGILL";
    case SIGFPE: return "SIGFPE";
    default: return "SIGABRT";
    }
}

void writeText(const char* text) {
    const ssize_t written = write(STDERR_FILENO, text, std::strlen(text));
    (void)written;
}

void onFault(int signal) {
    if (!tPluginSource) {
        // Not the plug-in's doing: hand the signal back to whoever had it, and let the fault happen again there.
        for (size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i)
            if (kSignals[i] == signal) sigaction(signal, &gPrevious[i], nullptr);
        // Returning from a SIGABRT handler does not repeat the abort, so it is raised again under
        // the restored action; the other signals recur when the faulting instruction runs again.
        if (signal == SIGABRT) raise(signal);
        return;
    }
    writeText(gProgram);
    writeText(": error: the plug-in '");
    writeText(tPluginSource);
    writeText("' crashed (");
    writeText(signalName(signal));
    writeText(")\n");
    if (gBeforeExit) gBeforeExit();
    _exit(kPluginCrashStatus);
}
#endif

}  // namespace

void reportPluginCrashes(const char* program, void (*beforeExit)()) {
    std::strncpy(gProgram, program, sizeof gProgram - 1);
    gBeforeExit = beforeExit;
#ifndef _WIN32
    struct sigaction action {};
    action.sa_handler = onFault;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i) sigaction(kSignals[i], &action, &gPrevious[i]);
#endif
}

// previous_ puts the outer marker back on destruction, so nested scopes unwind correctly; only the
// characters' pointer is kept, so `source` must outlive this object.
InPluginCode::InPluginCode(const std::string& source) : previous_(tPluginSource) { tPluginSource = source.c_str(); }

InPluginCode::~InPluginCode() { tPluginSource = previous_; }

}  // namespace ffglhost
