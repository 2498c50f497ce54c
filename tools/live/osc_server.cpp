/*
 * Listens for OSC over UDP on a thread of its own and hands decoded messages to the frame thread
 * through a bounded queue. The receive thread waits on the socket and on a pipe; a byte the
 * destructor writes to the pipe ends it, and only then are the queue closed and the descriptors
 * freed. Each datagram is split into its messages, bundles opened recursively, and every message
 * keeps its sender's address so that reply answers it from the same socket. The free functions
 * parse "PORT", "HOST:PORT" and "[IPv6]:PORT", and decode and encode packets through liblo.
 */
#include "tools/live/osc_server.h"

#include "toolkit/tool_error.h"

#include <lo/lo_lowlevel.h>

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace live {
namespace {

// The length 8 keeps the terminating zero, which a view built from the literal alone would stop
// before.
constexpr std::string_view kBundleTag{"#bundle\0", 8};
// A bundle's tag and time tag; the time tag is not followed: what arrives runs at the next frame.
constexpr size_t kBundleHeader = 16;
// Bundles inside bundles, as deep as a controller plausibly nests them; deeper ones are not read.
constexpr int kBundleDepth = 8;

std::optional<int> portNumber(const std::string& text) {
    // At most five digits keeps stoi from overflowing; "65536" passes this and fails the range
    // below, and a sign or a space fails the digit check.
    if (text.empty() || text.size() > 5 ||
        !std::all_of(text.begin(), text.end(), [](unsigned char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    const int port = std::stoi(text);
    if (port < 1 || port > 65535) return std::nullopt;
    return port;
}

uint32_t bigEndian32(const uint8_t* bytes) {
    // OSC sizes are big-endian: bytes 00 00 00 14 read as 20.
    return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | uint32_t{bytes[3]};
}

template <typename T>
T copied(const void* bytes) {
    T value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

OscMessage decodeMessage(const uint8_t* data, size_t size) {
    OscMessage message;
    // liblo reads a message in place; a copy of it is handed over, so that the packet stays as it came.
    std::vector<uint8_t> copy(data, data + size);
    int result = 0;
    lo_message decoded = lo_message_deserialise(copy.data(), copy.size(), &result);
    if (!decoded) {
        message.malformed = "not an OSC message";
        return message;
    }
    message.address = lo_get_path(copy.data(), static_cast<ssize_t>(copy.size()));
    const char* types = lo_message_get_types(decoded);
    lo_arg** values = lo_message_get_argv(decoded);
    // The type string ends at its zero, and the loop also stops when liblo gives no type string at
    // all.
    for (int i = 0; types && types[i]; ++i) {
        OscArgument argument;
        argument.type = types[i];
        // OSC aligns arguments to 4 bytes only, less than lo_arg's union asks for: read as bytes.
        const void* at = values[i];
        switch (types[i]) {
        case LO_INT32: argument.number = copied<int32_t>(at); break;
        // Every numeric width is held as a double; a 64-bit integer beyond 2^53 loses its lowest
        // digits.
        case LO_INT64: argument.number = static_cast<double>(copied<int64_t>(at)); break;
        case LO_FLOAT: argument.number = copied<float>(at); break;
        case LO_DOUBLE: argument.number = copied<double>(at); break;
        case LO_STRING:
        case LO_SYMBOL: argument.text = static_cast<const char*>(at); break;
        default: break;  // kept by its tag alone: the mapping says why it is refused
        }
        message.arguments.push_back(std::move(argument));
    }
    lo_message_free(decoded);
    return message;
}

void decodeInto(std::vector<OscMessage>& messages, const uint8_t* data, size_t size, int depth) {
    // Anything shorter than the tag, or not starting with it, is read as a plain message.
    if (size < kBundleTag.size() || std::memcmp(data, kBundleTag.data(), kBundleTag.size()) != 0) {
        messages.push_back(decodeMessage(data, size));
        return;
    }
    // A bundle too deep or shorter than its header adds one malformed message, so its sender is
    // still answered with a reason.
    if (depth >= kBundleDepth || size < kBundleHeader) {
        messages.push_back({});
        messages.back().malformed = "a bundle that cannot be read";
        return;
    }
    size_t at = kBundleHeader;
    // Each element is a 4-byte length and then that many bytes; fewer than 4 trailing bytes are
    // ignored, and a 16-byte bundle yields no messages.
    while (at + 4 <= size) {
        const size_t length = bigEndian32(data + at);
        at += 4;
        // at never passes size here, so size - at cannot wrap; a length of 8 with 6 bytes left, or
        // a length of 6, stops the bundle, and the elements read before it stay.
        if (length > size - at || length % 4) {
            messages.push_back({});
            messages.back().malformed = "a bundle element that does not fit the bundle";
            return;
        }
        decodeInto(messages, data + at, length, depth + 1);
        at += length;
    }
}

}  // namespace

std::optional<OscEndpoint> parseOscEndpoint(const std::string& text, std::string& problem) {
    OscEndpoint endpoint;
    std::string port = text;
    // "[::1]:9000" gives host "::1" and port "9000"; "[::1]" alone has no "]:" and is refused.
    if (text.size() > 1 && text.front() == '[') {
        const size_t close = text.find("]:");
        if (close == std::string::npos) {
            problem = "'" + text + "' is not [ADDRESS]:PORT";
            return std::nullopt;
        }
        endpoint.host = text.substr(1, close - 1);
        port = text.substr(close + 2);
    } else if (const size_t colon = text.rfind(':'); colon != std::string::npos) {
        endpoint.host = text.substr(0, colon);
        port = text.substr(colon + 1);
        if (endpoint.host.empty() || endpoint.host.find(':') != std::string::npos) {
            problem = "'" + text + "' is not PORT, ADDRESS:PORT or [IPv6 ADDRESS]:PORT";
            return std::nullopt;
        }
    }
    const std::optional<int> number = portNumber(port);
    if (!number) {
        problem = "'" + port + "' is not a port number from 1 to 65535";
        return std::nullopt;
    }
    endpoint.port = *number;
    return endpoint;
}

std::vector<OscMessage> decodeOscPacket(const uint8_t* data, size_t size) {
    std::vector<OscMessage> messages;
    decodeInto(messages, data, size, 0);
    return messages;
}

std::vector<uint8_t> encodeOscMessage(const std::string& address, const std::optional<OscArgument>& value) {
    lo_message message = lo_message_new();
    // No value gives a message with no arguments; any number, a 'd' too, is sent as a float.
    if (value && (value->type == 's' || value->type == 'S'))
        lo_message_add_string(message, value->text.c_str());
    else if (value)
        lo_message_add_float(message, static_cast<float>(value->number));
    size_t size = 0;
    void* encoded = lo_message_serialise(message, address.c_str(), nullptr, &size);
    lo_message_free(message);
    std::vector<uint8_t> bytes(static_cast<uint8_t*>(encoded), static_cast<uint8_t*>(encoded) + size);
    std::free(encoded);
    return bytes;
}

OscServer::OscServer(const OscEndpoint& endpoint, size_t capacity) : queue_(capacity) {
    const std::string where = endpoint.host + ":" + std::to_string(endpoint.port);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    // Only the first address getaddrinfo returns is used.
    if (const int error = getaddrinfo(endpoint.host.c_str(), std::to_string(endpoint.port).c_str(), &hints, &found))
        throw toolkit::ToolError("cannot listen for OSC on " + where + ": " + gai_strerror(error));
    // Not inherited by the encoders the session starts: a child must not keep the port taken.
    socket_ = ::socket(found->ai_family, found->ai_socktype | SOCK_CLOEXEC, found->ai_protocol);
    // Errors gather in one variable so that a single close-and-throw below covers socket, bind,
    // getsockname and pipe2 alike.
    int error = socket_ < 0 ? errno : 0;
    if (!error && ::bind(socket_, found->ai_addr, found->ai_addrlen) != 0) error = errno;
    freeaddrinfo(found);
    sockaddr_storage bound{};
    socklen_t boundLength = sizeof bound;
    if (!error && getsockname(socket_, reinterpret_cast<sockaddr*>(&bound), &boundLength) != 0) error = errno;
    if (!error && pipe2(wake_, O_CLOEXEC) != 0) error = errno;
    if (error) {
        if (socket_ >= 0) ::close(socket_);
        throw toolkit::ToolError("cannot listen for OSC on " + where + ": " + std::strerror(error));
    }
    // The port reported is the one the socket holds, read back after bind, not only the number
    // asked for.
    port_ = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                               : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
    // The thread starts last, once the socket and the pipe both exist.
    thread_ = std::thread([this] { receive(); });
}

OscServer::~OscServer() {
    const char stop = 0;
    // The write is retried on EINTR so the thread surely wakes; join comes before any close so the
    // thread never polls a closed descriptor.
    while (::write(wake_[1], &stop, 1) < 0 && errno == EINTR) {
    }
    thread_.join();
    queue_.close();
    ::close(wake_[0]);
    ::close(wake_[1]);
    ::close(socket_);
}

void OscServer::receive() {
    // The largest UDP payload: a packet is never cut short.
    std::vector<uint8_t> packet(65536);
    for (;;) {
        pollfd waits[2] = {{socket_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        // A wait of -1 blocks until a datagram or the wake byte; an interrupted wait is resumed,
        // any other error ends the thread.
        if (::poll(waits, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // The wake byte wins over a pending datagram; what is still in the socket is not read.
        if (waits[1].revents) return;
        if (!(waits[0].revents & POLLIN)) continue;
        sockaddr_storage sender{};
        socklen_t senderLength = sizeof sender;
        // Non-blocking, so a datagram gone between poll and read costs one turn of the loop, not a
        // hang.
        const ssize_t size = ::recvfrom(socket_, packet.data(), packet.size(), MSG_DONTWAIT,
                                        reinterpret_cast<sockaddr*>(&sender), &senderLength);
        if (size < 0) continue;
        for (OscMessage& message : decodeOscPacket(packet.data(), static_cast<size_t>(size))) {
            message.sender = sender;
            message.senderLength = senderLength;
            // When the queue is full the message is counted and lost; the frame thread reports the
            // count.
            if (!queue_.tryPush(std::move(message))) ++dropped_;
        }
    }
}

void OscServer::reply(const OscMessage& to, const std::string& address, const std::optional<OscArgument>& value) {
    const std::vector<uint8_t> bytes = encodeOscMessage(address, value);
    // A peer that is gone or slow loses its answer; the session never waits for the network.
    ::sendto(socket_, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL,
             reinterpret_cast<const sockaddr*>(&to.sender), to.senderLength);
}

}  // namespace live
