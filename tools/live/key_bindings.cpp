/*
 * Holds the session's key table, built on first use, and answers key presses from it. bindingFor
 * matches a GLFW key and its Ctrl and Shift bits against the table, and the caller runs the
 * command and value of the entry it returns. keysHelp turns the same table into one line of help
 * text.
 */
#include "tools/live/key_bindings.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <set>

namespace live {

const std::vector<KeyBinding>& keyBindings() {
    // The lambda runs only on the first call, and later calls return the same vector, so pointers
    // from bindingFor stay valid.
    static const std::vector<KeyBinding> bindings = [] {
        std::vector<KeyBinding> table = {
            {GLFW_KEY_TAB, false, "Tab", "panel", std::nullopt, "panel"},
            {GLFW_KEY_I, false, "I", "overlay", std::nullopt, "overlay (frame rate, plug-in time, GL calls)"},
            {GLFW_KEY_F, false, "F", "fullscreen", std::nullopt, "full screen"},
            {GLFW_KEY_ESCAPE, false, "Esc", "fullscreen", 0.0f, "leave full screen"},
            {GLFW_KEY_T, false, "T", "tap", std::nullopt, "tap tempo"},
            {GLFW_KEY_R, false, "R", "record", std::nullopt, "record on/off"},
            {GLFW_KEY_S, false, "S", "snapshot", std::nullopt, "snapshot PNG"},
            {GLFW_KEY_B, false, "B", "source", std::nullopt, "show the source"},
            {GLFW_KEY_M, false, "M", "midi/learn", std::nullopt, "MIDI learn on/off"},
            {GLFW_KEY_S, true, "Ctrl+S", "look/save", std::nullopt, "save look"},
            {GLFW_KEY_L, true, "Ctrl+L", "look/load", std::nullopt, "load look"},
            {GLFW_KEY_Q, true, "Ctrl+Q", "quit", std::nullopt, "quit"},
        };
        // The number keys of the main row, so that Shift+number is still that key.
        for (int number = 1; number <= 9; ++number) {
            // Each number key has two entries, one without shift that recalls that look and one
            // with shift that fades to it. GLFW_KEY_0 + number is that digit's key, so 3 gives
            // GLFW_KEY_3 and sends 3.0.
            table.push_back({GLFW_KEY_0 + number, false, "1-9", "look/recall", static_cast<float>(number),
                             "recall look 1-9 of the looks folder"});
            table.push_back({GLFW_KEY_0 + number, false, "Shift+1-9", "look/fade", static_cast<float>(number),
                             "crossfade to it", true});
        }
        return table;
    }();
    return bindings;
}

// With Shift held, the Shift entries are tried first, so Shift+3 fades rather than recalls. If
// none matches, the other entries are searched with Shift ignored, so Shift+Tab still toggles the
// panel. Ctrl must match exactly: Ctrl+S finds save look, not snapshot.
const KeyBinding* bindingFor(int key, int mods) {
    const bool control = (mods & GLFW_MOD_CONTROL) != 0;
    const bool shift = (mods & GLFW_MOD_SHIFT) != 0;
    if (shift)
        for (const KeyBinding& binding : keyBindings())
            if (binding.shift && binding.key == key && binding.control == control) return &binding;
    for (const KeyBinding& binding : keyBindings())
        if (!binding.shift && binding.key == key && binding.control == control) return &binding;
    return nullptr;
}

std::string keysHelp() {
    // The number keys share one entry.
    std::string text;
    // The set drops repeats. The nine number keys each give the same "1-9 ..." and "Shift+1-9 ..."
    // entries, so each appears once, in table order.
    std::set<std::string> listed;
    for (const KeyBinding& binding : keyBindings()) {
        const std::string entry = std::string(binding.keyName) + " " + binding.what;
        if (!listed.insert(entry).second) continue;
        text += (text.empty() ? "" : ", ") + entry;
    }
    return text;
}

}  // namespace live
