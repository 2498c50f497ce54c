// The keys of a live session: each one names a command of the command table (and the value it sends), so a key
// does exactly what the same command does from the panel or from a remote controller.
#pragma once

#include "tools/live/command_table.h"

#include <optional>
#include <string>
#include <vector>

namespace live {

struct KeyBinding {
    int key = 0;            // a GLFW key code
    bool control = false;   // with Ctrl held
    const char* keyName = "";
    const char* command = "";
    std::optional<float> number;  // the value the key sends, if any
    const char* what = "";        // for --help
    bool shift = false;           // with Shift held; a binding without it answers with Shift too
};

const std::vector<KeyBinding>& keyBindings();

// The binding for a key press (GLFW key and modifier bits); none for a key that does nothing.
const KeyBinding* bindingFor(int key, int mods);

// The keys as --help lists them: "Tab panel, I overlay, ...".
std::string keysHelp();

}  // namespace live
