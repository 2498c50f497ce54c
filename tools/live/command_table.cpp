/*
 * Keeps commands in a vector searched linearly by exact name; add replaces a same-named entry in
 * place, so its position in commands() is kept. run finds the command, checks the input with
 * argumentProblem and calls the command only when both succeed.
 */
#include "tools/live/command_table.h"

#include <algorithm>
#include <cmath>

namespace live {

void CommandTable::add(Command command) {
    const auto same = std::find_if(commands_.begin(), commands_.end(),
                                   [&](const Command& existing) { return existing.name == command.name; });
    if (same != commands_.end())
        *same = std::move(command);
    else
        commands_.push_back(std::move(command));
}

const Command* CommandTable::find(std::string_view name) const {
    const auto found = std::find_if(commands_.begin(), commands_.end(),
                                    [&](const Command& command) { return command.name == name; });
    // The pointer is into commands_, so an add that appends may invalidate it.
    return found == commands_.end() ? nullptr : &*found;
}

std::optional<std::string> CommandTable::run(std::string_view name, const CommandInput& input) const {
    const Command* command = find(name);
    if (!command) return "no command '" + std::string(name) + "'";
    if (std::optional<std::string> problem = argumentProblem(*command, input)) return problem;
    command->run(input);
    return std::nullopt;
}

std::optional<std::string> argumentProblem(const Command& command, const CommandInput& input) {
    const bool number = input.number.has_value(), text = input.text.has_value();
    // Two values, or a non-finite number such as NaN or infinity, are refused for every argument
    // kind before the kind itself is checked.
    if (number && text) return "'" + command.name + "' takes one value, not two";
    if (number && !std::isfinite(*input.number)) return "'" + command.name + "' needs a finite number";
    switch (command.argument) {
    case CommandArgument::None:
        if (number || text) return "'" + command.name + "' takes no value";
        break;
    case CommandArgument::Number:
        if (!number) return "'" + command.name + "' needs a number";
        break;
    case CommandArgument::Text:
        if (!text) return "'" + command.name + "' needs a text";
        break;
    // OptionalNumber and OptionalText refuse only the other kind of value, so an empty input
    // passes both.
    case CommandArgument::OptionalNumber:
        if (text) return "'" + command.name + "' takes a number or nothing";
        break;
    case CommandArgument::OptionalText:
        if (number) return "'" + command.name + "' takes a text or nothing";
        break;
    case CommandArgument::NumberOrText:
        if (!number && !text) return "'" + command.name + "' needs a number or a text";
        break;
    }
    return std::nullopt;
}

}  // namespace live
