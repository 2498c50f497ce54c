// The OSC endpoint of a live session: a UDP socket that a thread of its own reads, decoding each packet
// into messages queued for the main thread, which runs them and answers through reply(). The thread never
// touches the session, and never waits on the main thread: when the queue is full a message is dropped and
// counted, so a flooding peer slows nothing down.
#pragma once

#include "toolkit/bounded_queue.h"
#include "tools/live/osc_mapping.h"

#include <sys/socket.h>

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace live {

struct OscEndpoint {
    std::string host = "127.0.0.1";  // loopback unless asked otherwise: a session is not open to the network
    int port = 0;
};

// "PORT" or "ADDRESS:PORT" ("[ADDRESS]:PORT" for IPv6); the reason in one line when it is neither.
std::optional<OscEndpoint> parseOscEndpoint(const std::string& text, std::string& problem);

// A message as it arrived, with who sent it, for the answer.
struct OscMessage {
    std::string address;
    std::vector<OscArgument> arguments;
    std::string malformed;  // why the packet could not be read; then only `sender` holds
    sockaddr_storage sender{};
    socklen_t senderLength = 0;
};

// Decodes one packet, a message or a bundle of them (in order, nested bundles flattened).
std::vector<OscMessage> decodeOscPacket(const uint8_t* data, size_t size);

// One message, encoded: `value`, if any, as its only argument.
std::vector<uint8_t> encodeOscMessage(const std::string& address, const std::optional<OscArgument>& value);

class OscServer {
public:
    // Binds and starts reading; a toolkit::ToolError when the endpoint cannot be bound.
    explicit OscServer(const OscEndpoint& endpoint, size_t capacity = 256);
    // Stops the thread and joins it.
    ~OscServer();
    OscServer(const OscServer&) = delete;
    OscServer& operator=(const OscServer&) = delete;

    int port() const { return port_; }
    // The next message that arrived, without waiting; for the main thread.
    std::optional<OscMessage> next() { return queue_.tryPop(); }
    // Sends a message to whoever sent `to`, from the socket it was sent to (where an OSC peer listens).
    void reply(const OscMessage& to, const std::string& address, const std::optional<OscArgument>& value);
    // Messages dropped because the queue was full.
    uint64_t dropped() const { return dropped_.load(); }

private:
    void receive();

    int socket_ = -1;
    int wake_[2] = {-1, -1};  // a byte here ends the thread's wait
    int port_ = 0;
    toolkit::BoundedQueue<OscMessage> queue_;
    std::atomic<uint64_t> dropped_{0};
    std::thread thread_;
};

}  // namespace live
