// Everything a performer can do to a live session, by name: the actions ("tap", "record", "look/load") and a
// setter per parameter ("param/NAME"). Keys, the panel and remote control all go through this one table, so
// they cannot drift apart, and each entry can say what it holds now for a controller that asks.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace live {

enum class CommandArgument {
    None,            // an action
    Number,          // a value that must be given
    Text,            // a text that must be given
    OptionalNumber,  // a switch: toggled without a value, set (on at 0.5 and above) with one
    OptionalText,    // an action on a file: the session's own file without one
    NumberOrText,    // one of the two must be given: a look by its number or by its name
};

// What a caller hands a command: at most one of a number or a text.
struct CommandInput {
    std::optional<float> number;
    std::optional<std::string> text;
};

struct Command {
    std::string name;
    std::string summary;  // one line for a listing
    CommandArgument argument = CommandArgument::None;
    std::function<void(const CommandInput&)> run;
    // What the command holds now ("1", "120.0", a parameter's value); empty for an action that holds nothing.
    std::function<std::string()> current;
};

class CommandTable {
public:
    // A second command of the same name replaces the first.
    void add(Command command);
    const Command* find(std::string_view name) const;
    // Runs `name` with `input`; the reason in one line when there is no such command or its argument does not
    // fit, and the command is then not run.
    std::optional<std::string> run(std::string_view name, const CommandInput& input = {}) const;
    const std::vector<Command>& commands() const { return commands_; }

private:
    std::vector<Command> commands_;
};

// Whether `input` fits `argument`; the reason in one line when it does not.
std::optional<std::string> argumentProblem(const Command& command, const CommandInput& input);

}  // namespace live
