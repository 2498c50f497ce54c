/*
 * Maps OSC addresses onto command-table names and turns one message's arguments into a
 * CommandInput, or into a refusal with a one-line reason. oscCommand matches address and name in a
 * common form, oscRequest adds the argument checks and the file-name rule for the session's own
 * text commands, and oscReplyValue reads a command's current value back as the answer. The
 * matching form folds case and spaces while oscAddress only replaces spaces, so an address it
 * builds is found again by oscCommand unless two names collide.
 */
#include "tools/live/osc_mapping.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

namespace live {
namespace {

// How a name is compared: its spaces as '_', in lower case.
std::string addressForm(std::string_view name) {
    std::string form(name);
    // "Flow Scale" becomes "flow_scale"; tolower is given an unsigned char so bytes above 127 stay
    // in its range.
    for (char& c : form) c = c == ' ' ? '_' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return form;
}

bool isParameter(const Command& command) { return command.name.rfind("param/", 0) == 0; }

bool takesText(const Command& command) {
    return command.argument == CommandArgument::Text || command.argument == CommandArgument::OptionalText;
}

// The session's own commands that take a text take a file name (the look file, a look to load or save).
// From a peer that may be anywhere on the network, only a plain name is accepted: no folder, nothing hidden.
std::optional<std::string> fileNameProblem(const std::string& name) {
    // The empty check comes first, so front() below always has a character.
    if (name.empty()) return "needs a file name";
    // "../x" and "a\\b" hold a separator and ".hidden" starts with '.', so all three are refused.
    if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos || name.front() == '.')
        return "takes a bare file name (no folder, not starting with '.'), not '" + name + "'";
    return std::nullopt;
}

std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    // "sets/show.look" gives "sets/" and a bare "show.look" gives "", so a peer's file lands
    // beside the look file.
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

const Command* oscCommand(const CommandTable& table, std::string_view address, std::string* ambiguity) {
    // An address outside the prefix names nothing and leaves ambiguity untouched, so the caller
    // reports "no command".
    if (address.substr(0, kOscPrefix.size()) != kOscPrefix) return nullptr;
    const std::string wanted = addressForm(address.substr(kOscPrefix.size()));
    const Command* found = nullptr;
    // Every name is compared, not only until the first match, so a second match is seen and
    // reported as ambiguous.
    for (const Command& command : table.commands()) {
        if (addressForm(command.name) != wanted) continue;
        // Two names that differ only in case or in '_' for ' ' cannot be told apart from here.
        if (found) {
            if (ambiguity) *ambiguity = "'" + found->name + "' or '" + command.name + "'";
            return nullptr;
        }
        found = &command;
    }
    return found;
}

std::string oscAddress(const Command& command) {
    std::string address = std::string(kOscPrefix) + command.name;
    for (char& c : address)
        if (c == ' ') c = '_';
    return address;
}

std::variant<OscRequest, OscRefusal> oscRequest(const CommandTable& table, std::string_view address,
                                                const std::vector<OscArgument>& arguments,
                                                const std::string& lookPath) {
    std::string ambiguity;
    const Command* command = oscCommand(table, address, &ambiguity);
    if (!command) {
        if (!ambiguity.empty()) return OscRefusal{std::string(address) + " could be " + ambiguity};
        return OscRefusal{"no command at " + std::string(address)};
    }
    OscRequest request{command->name, {}, false};
    // Checked before the argument's type, so two or more values are refused whatever they hold.
    if (arguments.size() > 1) return OscRefusal{std::string(address) + " takes one value, not " +
                                                std::to_string(arguments.size())};
    // With no value, a Number or Text command becomes a query; any other command, an action or an
    // optional text, runs with an empty input.
    if (arguments.empty()) {
        request.query = command->argument == CommandArgument::Number || command->argument == CommandArgument::Text;
        return request;
    }

    const OscArgument& argument = arguments.front();
    switch (argument.type) {
    case 'i':
    case 'h':
    case 'f':
    case 'd': {
        // The commands take floats: a double beyond a float's range is as unusable as an infinity.
        const float number = static_cast<float>(argument.number);
        if (!std::isfinite(argument.number) || !std::isfinite(number))
            return OscRefusal{std::string(address) + " needs a finite number"};
        request.input.number = number;
        break;
    }
    // True and false tags carry no value of their own and become 1 and 0.
    case 'T': request.input.number = 1.0f; break;
    case 'F': request.input.number = 0.0f; break;
    case 's':
    case 'S': request.input.text = argument.text; break;
    default:
        return OscRefusal{std::string(address) + ": an argument of type '" + std::string(1, argument.type) +
                          "' is not accepted (i, h, f, d, T, F, s)"};
    }
    // The command's own argument rule is checked before the file-name rule, so its reason is the
    // one the peer gets.
    if (std::optional<std::string> problem = argumentProblem(*command, request.input))
        return OscRefusal{*problem};

    // Parameter commands keep their text as given; the session's own text commands get the
    // bare-name rule and the look folder: "dawn.look" with look file "sets/show.look" runs with
    // "sets/dawn.look".
    if (request.input.text && takesText(*command) && !isParameter(*command)) {
        if (std::optional<std::string> problem = fileNameProblem(*request.input.text))
            return OscRefusal{"'" + command->name + "' " + *problem};
        request.input.text = folderOf(lookPath) + *request.input.text;
    }
    return request;
}

std::optional<OscArgument> oscReplyValue(const Command& command) {
    if (!command.current) return std::nullopt;
    const std::string current = command.current();
    // Text commands answer with their text, even an empty one.
    if (takesText(command)) return OscArgument{'s', 0, current};
    if (command.argument == CommandArgument::None || current.empty()) return std::nullopt;
    char* end = nullptr;
    const double number = std::strtod(current.c_str(), &end);
    // The whole text must be a number: "0.5" answers 0.5, while "0.5x" stops at 'x' and "inf" is
    // not finite, so both answer nothing.
    if (end == current.c_str() || *end != '\0' || !std::isfinite(number)) return std::nullopt;
    return OscArgument{'f', number, {}};
}

}  // namespace live
