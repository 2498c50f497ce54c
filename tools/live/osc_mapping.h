// What an OSC message asks of a live session: which command of the command table, with which input, or why it
// is refused. Plain data in, plain data out, so that every rule a remote peer meets is tested without a
// socket. The addresses are the table's own names under /morvanith/, so a command added to the table is
// reachable at once and no second list can fall behind.
#pragma once

#include "tools/live/command_table.h"

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace live {

inline constexpr std::string_view kOscPrefix = "/morvanith/";
inline constexpr std::string_view kOscErrorAddress = "/morvanith/error";

// One argument as it came off the wire: its OSC type tag and its value.
struct OscArgument {
    char type = 0;       // 'i', 'h', 'f', 'd', 'T', 'F', 's', 'S', or any other tag, which is refused
    double number = 0;   // for the numeric tags
    std::string text;    // for 's' and 'S'
};

// A message to run: the command's name in the table and what to hand it.
struct OscRequest {
    std::string command;
    CommandInput input;
    // No value for a command that needs one: the peer asks what it holds; nothing is run.
    bool query = false;
};

struct OscRefusal {
    std::string reason;  // one line, sent back on kOscErrorAddress
};

// The command an address names: "/morvanith/param/flow_scale" names "param/Flow Scale". A name's spaces are
// written as '_' (an OSC address holds none) and its case does not matter.
const Command* oscCommand(const CommandTable& table, std::string_view address, std::string* ambiguity = nullptr);

// The OSC address of a command: "param/Flow Scale" is at "/morvanith/param/Flow_Scale".
std::string oscAddress(const Command& command);

// What a message to `address` with `arguments` asks. `lookPath` is the session's look file: a file name a
// peer gives for a look is taken in that file's folder, and a name that could reach any other folder is
// refused, so that a peer on the network can neither read nor write files outside it.
std::variant<OscRequest, OscRefusal> oscRequest(const CommandTable& table, std::string_view address,
                                                const std::vector<OscArgument>& arguments,
                                                const std::string& lookPath);

// The reply's value: a command that takes numbers answers with a number, one that takes text with its text;
// nothing for an action that holds nothing (or whose answer is not a number after all).
std::optional<OscArgument> oscReplyValue(const Command& command);

}  // namespace live
