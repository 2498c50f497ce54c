// Remote control of a live session over OSC: the messages that arrived since the last frame, run through the
// command table on the thread that runs the frames, each answered to its sender.
#pragma once

#include "tools/live/live_controller.h"
#include "tools/live/osc_server.h"

#include <cstdint>

namespace live {

class OscRemote {
public:
    // Listens at once, so that a port that cannot be had ends the session before a window opens.
    explicit OscRemote(const OscEndpoint& endpoint) : server_(endpoint) {}

    // Runs what arrived, in order. A message that is refused changes nothing and is answered on
    // /morvanith/error with the reason.
    void runArrived(LiveController& controller);
    int port() const { return server_.port(); }

private:
    void run(LiveController& controller, const OscMessage& message);

    OscServer server_;
    uint64_t droppedShown_ = 0;
};

}  // namespace live
