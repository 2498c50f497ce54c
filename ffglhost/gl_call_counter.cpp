#include "ffglhost/gl_call_counter.h"

#include <glad/gl.h>

#include <stdexcept>

// gl_call_list.inc is generated at configure time from glad's own header: one X(glName, PFNGLNAMEPROC) line per
// entry of the table, so the trampolines have exactly glad's signatures.

namespace glcount {
namespace {

enum CallId : int {
#define X(name, type) kId_##name,
#include "gl_call_list.inc"
#undef X
    kCallIdCount
};

const char* const kNames[kCallIdCount] = {
#define X(name, type) #name,
#include "gl_call_list.inc"
#undef X
};

// Each thread counts its own calls: a host that runs its plug-in on a thread of its own counts that thread's
// frames while its window draws on another.
thread_local uint64_t counts[kCallIdCount] = {};
bool installed = false;
bool logging = false;
thread_local std::vector<int> callOrder;

void noteCall(int id) {
    ++counts[id];
    if (logging) callOrder.push_back(id);
}

template <int Id, typename Function>
struct Hook;

template <int Id, typename Result, typename... Args>
struct Hook<Id, Result(GLAD_API_PTR*)(Args...)> {
    using Function = Result(GLAD_API_PTR*)(Args...);
    static inline Function real = nullptr;

    static Result GLAD_API_PTR call(Args... args) {
        noteCall(Id);
        return real(args...);
    }

    static void wrap(Function& entry) {
        if (entry == &call || entry == nullptr) return;
        real = entry;
        entry = &call;
    }

    static void unwrap(Function& entry) {
        if (entry == &call) entry = real;
        real = nullptr;
    }

    // Unwrapped entries must have stayed as they were: null. A non-null one was loaded after install().
    static bool intact(Function entry) { return real ? entry == &call : entry == nullptr; }
};

void throwIfUnreliable() {
    if (installed && !isIntact())
        throw std::logic_error(
            "glcount: glad's table was reloaded after install(), so calls went uncounted; install() again after "
            "loading");
}

}  // namespace

void install() {
#define X(name, type) Hook<kId_##name, type>::wrap(glad_##name);
#include "gl_call_list.inc"
#undef X
    installed = true;
}

void uninstall() {
    if (!installed) return;
#define X(name, type) Hook<kId_##name, type>::unwrap(glad_##name);
#include "gl_call_list.inc"
#undef X
    installed = false;
}

bool isInstalled() { return installed; }

bool isIntact() {
    if (!installed) return false;
    bool intact = true;
#define X(name, type) intact = intact && Hook<kId_##name, type>::intact(glad_##name);
#include "gl_call_list.inc"
#undef X
    return intact;
}

void reset() {
    for (uint64_t& count : counts) count = 0;
    callOrder.clear();
}

uint64_t count(std::string_view glName) {
    for (int id = 0; id < kCallIdCount; ++id) {
        if (glName == kNames[id]) {
            throwIfUnreliable();
            return counts[id];
        }
    }
    throw std::invalid_argument("glcount: glad's table has no function named \"" + std::string(glName) + "\"");
}

uint64_t total() {
    throwIfUnreliable();
    uint64_t sum = 0;
    for (uint64_t count : counts) sum += count;
    return sum;
}

void recordCallLog(bool on) { logging = on; }

std::vector<std::string> callLog() {
    std::vector<std::string> names;
    names.reserve(callOrder.size());
    for (int id : callOrder) names.emplace_back(kNames[id]);
    return names;
}

std::string summary() {
    std::string text;
    for (int id = 0; id < kCallIdCount; ++id) {
        if (counts[id] == 0) continue;
        if (!text.empty()) text += ' ';
        text += kNames[id];
        text += "\xC3\x97";  // ×
        text += std::to_string(counts[id]);
    }
    return text.empty() ? "no GL calls" : text;
}

}  // namespace glcount
