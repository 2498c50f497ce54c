/*
 * Drains the server's queue once a frame, runs each message through oscRequest and the command
 * table, and answers each sender with the command's value or with the reason on the error address;
 * the server's drop count is reported as a notice whenever it grows.
 */
#include "tools/live/osc_remote.h"

namespace live {

void OscRemote::runArrived(LiveController& controller) {
    while (std::optional<OscMessage> message = server_.next()) run(controller, *message);
    // The notice gives the drops since the last one: a count of 12 after 5 already shown reports 7
    // and keeps 12.
    if (const uint64_t dropped = server_.dropped(); dropped != droppedShown_) {
        controller.notify("OSC: " + std::to_string(dropped - droppedShown_) +
                              " messages dropped (more arrived than a frame could run)",
                          true);
        droppedShown_ = dropped;
    }
}

void OscRemote::run(LiveController& controller, const OscMessage& message) {
    const auto refuse = [&](const std::string& reason) {
        server_.reply(message, std::string(kOscErrorAddress), OscArgument{'s', 0, reason});
    };
    // A packet the server could not decode is answered with its problem and never reaches the
    // table.
    if (!message.malformed.empty()) return refuse(message.malformed);
    const std::variant<OscRequest, OscRefusal> asked =
        oscRequest(controller.commands(), message.address, message.arguments, controller.lookPath());
    if (const OscRefusal* refusal = std::get_if<OscRefusal>(&asked)) return refuse(refusal->reason);
    const OscRequest& request = std::get<OscRequest>(asked);
    // A query runs nothing and goes straight to the reply with the current value.
    if (!request.query) {
        if (const std::optional<std::string> problem = controller.commands().run(request.command, request.input))
            return refuse(*problem);
    }
    // Found again: running a command may have rebuilt the table (a plug-in that renamed its parameters).
    if (const Command* command = controller.commands().find(request.command))
        server_.reply(message, message.address, oscReplyValue(*command));
}

}  // namespace live
