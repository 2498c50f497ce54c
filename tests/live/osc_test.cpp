// Remote control over OSC without a window: which command an address names and what a message hands it, the
// rules a peer meets (types, finite numbers, bare look names), the answers, the wire format, and the server
// over loopback (answers to the sender, a port that is taken, a full queue).
#include "toolkit/tool_error.h"
#include "tools/live/osc_mapping.h"
#include "tools/live/osc_server.h"

#include <gtest/gtest.h>
#include <lo/lo_lowlevel.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <thread>

namespace {

using live::CommandArgument;
using live::CommandInput;
using live::OscArgument;

// Each entry has a do-nothing action. An entry given a current text gets a getter that returns it;
// tap gets none, so it has nothing to answer with. The name with a space exercises the mapping of
// addresses to names.
live::CommandTable table() {
    live::CommandTable commands;
    const auto add = [&](const char* name, CommandArgument argument, const char* current) {
        commands.add({name, "", argument, [](const CommandInput&) {},
                      current ? std::function<std::string()>([current] { return std::string(current); })
                              : std::function<std::string()>()});
    };
    add("param/Flow Scale", CommandArgument::Number, "2.5");
    add("param/Title", CommandArgument::Text, "hello");
    add("tap", CommandArgument::None, nullptr);
    add("panel", CommandArgument::OptionalNumber, "1");
    add("bpm", CommandArgument::Number, "120.0");
    add("look/file", CommandArgument::Text, "looks/session.look");
    add("look/load", CommandArgument::OptionalText, "looks/session.look");
    add("look/save", CommandArgument::OptionalText, "looks/session.look");
    return commands;
}

// OSC arguments given as a type tag, a number and a text; text() always uses the 's' tag.
OscArgument number(char type, double value) { return {type, value, {}}; }
OscArgument text(const std::string& value) { return {'s', 0, value}; }

// After /morvanith/, address names match case-insensitively, with '_' standing for a space. Types
// i, h, f and d become a float, s and S become text, and T and F become 1 and 0. A Number or Text
// command called with no argument is a query. An Optional command with none is a plain call. Look
// names are joined to the session look file's folder: "warm.look" becomes "looks/warm.look".
TEST(OscMapping, AddressesAndArgumentsBecomeCommandInputs) {
    const struct {
        const char* address;
        std::vector<OscArgument> arguments;
        const char* command;
        std::optional<float> number;
        std::optional<std::string> text;
        bool query;
    } cases[] = {
        {"/morvanith/param/Flow Scale", {number('f', 3)}, "param/Flow Scale", 3.0f, {}, false},
        {"/morvanith/param/flow_scale", {number('i', 3)}, "param/Flow Scale", 3.0f, {}, false},
        {"/morvanith/PARAM/FLOW_SCALE", {number('d', 0.25)}, "param/Flow Scale", 0.25f, {}, false},
        {"/morvanith/param/flow_scale", {number('h', -7)}, "param/Flow Scale", -7.0f, {}, false},
        {"/morvanith/param/flow_scale", {}, "param/Flow Scale", {}, {}, true},
        {"/morvanith/param/title", {text("a b")}, "param/Title", {}, "a b", false},
        {"/morvanith/param/title", {{'S', 0, "sym"}}, "param/Title", {}, "sym", false},
        {"/morvanith/param/title", {}, "param/Title", {}, {}, true},
        {"/morvanith/tap", {}, "tap", {}, {}, false},
        {"/morvanith/panel", {}, "panel", {}, {}, false},
        {"/morvanith/panel", {{'T', 0, {}}}, "panel", 1.0f, {}, false},
        {"/morvanith/panel", {{'F', 0, {}}}, "panel", 0.0f, {}, false},
        {"/morvanith/bpm", {number('i', 128)}, "bpm", 128.0f, {}, false},
        {"/morvanith/bpm", {}, "bpm", {}, {}, true},
        // A look's file name is taken in the folder of the session's look file.
        {"/morvanith/look/load", {}, "look/load", {}, {}, false},
        {"/morvanith/look/load", {text("warm.look")}, "look/load", {}, "looks/warm.look", false},
        {"/morvanith/look/save", {text("new look.look")}, "look/save", {}, "looks/new look.look", false},
        {"/morvanith/look/file", {text("other.look")}, "look/file", {}, "looks/other.look", false},
        {"/morvanith/look/file", {}, "look/file", {}, {}, true},
    };
    const live::CommandTable commands = table();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.address) + " with " + std::to_string(c.arguments.size()) + " arguments");
        // The last argument is the session's look file; its folder is where bare look names are
        // placed.
        const auto asked = live::oscRequest(commands, c.address, c.arguments, "looks/session.look");
        ASSERT_TRUE(std::holds_alternative<live::OscRequest>(asked)) << std::get<live::OscRefusal>(asked).reason;
        const live::OscRequest& request = std::get<live::OscRequest>(asked);
        EXPECT_EQ(request.command, c.command);
        EXPECT_EQ(request.input.number, c.number);
        EXPECT_EQ(request.input.text, c.text);
        EXPECT_EQ(request.query, c.query);
    }
}

TEST(OscMapping, RefusedMessagesSayWhy) {
    const double infinity = std::numeric_limits<double>::infinity();
    const struct {
        const char* address;
        std::vector<OscArgument> arguments;
        const char* reason;  // a part of it
    } cases[] = {
        {"/morvanith/nonsense", {}, "no command at /morvanith/nonsense"},
        {"/morvanith/", {}, "no command"},
        {"/other/tap", {}, "no command"},
        {"/morvanith/param/Flow", {number('f', 1)}, "no command"},
        {"/morvanith/param/flow_scale", {number('f', std::nan(""))}, "finite"},
        {"/morvanith/param/flow_scale", {number('d', infinity)}, "finite"},
        {"/morvanith/param/flow_scale", {number('d', 1e300)}, "finite"},  // no float holds it
        {"/morvanith/param/flow_scale", {text("3")}, "needs a number"},
        {"/morvanith/param/flow_scale", {number('f', 1), number('f', 2)}, "one value, not 2"},
        {"/morvanith/param/flow_scale", {{'b', 0, {}}}, "type 'b'"},
        {"/morvanith/param/flow_scale", {{'N', 0, {}}}, "type 'N'"},
        {"/morvanith/param/title", {number('f', 1)}, "needs a text"},
        {"/morvanith/tap", {number('f', 1)}, "takes no value"},
        {"/morvanith/panel", {text("on")}, "takes a number or nothing"},
        {"/morvanith/look/load", {number('i', 1)}, "takes a text or nothing"},
        // A peer may not reach a file outside the look file's folder, nor a hidden one in it.
        {"/morvanith/look/load", {text("../x")}, "bare file name"},
        {"/morvanith/look/load", {text("/etc/passwd")}, "bare file name"},
        {"/morvanith/look/load", {text("sub/x.look")}, "bare file name"},
        {"/morvanith/look/load", {text("..\\x.look")}, "bare file name"},
        {"/morvanith/look/load", {text(".hidden")}, "bare file name"},
        {"/morvanith/look/load", {text("..")}, "bare file name"},
        {"/morvanith/look/load", {text("")}, "needs a file name"},
        {"/morvanith/look/save", {text("../../home/x/.bashrc")}, "bare file name"},
        {"/morvanith/look/file", {text("/tmp/x.look")}, "bare file name"},
    };
    // Refusals cover an unknown address or prefix, a partial name such as "param/Flow", NaN,
    // infinity and 1e300 (beyond float's largest value), and a wrong or extra argument. Blob and
    // nil type tags are named in the reason. A look name must be a bare file name: no slash or
    // backslash, no leading dot, not "..", not empty.
    const live::CommandTable commands = table();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        const auto asked = live::oscRequest(commands, c.address, c.arguments, "looks/session.look");
        ASSERT_TRUE(std::holds_alternative<live::OscRefusal>(asked)) << std::get<live::OscRequest>(asked).command;
        EXPECT_NE(std::get<live::OscRefusal>(asked).reason.find(c.reason), std::string::npos)
            << std::get<live::OscRefusal>(asked).reason;
    }
}

// Text for a parameter gets no file-name checks, so "../a/b" is passed on unchanged.
TEST(OscMapping, ParameterTextsAreNotFileNames) {
    const auto asked = live::oscRequest(table(), "/morvanith/param/title", {text("../a/b")}, "looks/session.look");
    ASSERT_TRUE(std::holds_alternative<live::OscRequest>(asked));
    EXPECT_EQ(std::get<live::OscRequest>(asked).input.text, "../a/b");
}

// When the session look file has no folder, a bare name stays bare and gets no folder prefix.
TEST(OscMapping, ALookNameWithoutFolderStaysInTheWorkingFolder) {
    const auto asked = live::oscRequest(table(), "/morvanith/look/load", {text("warm.look")}, "session.look");
    ASSERT_TRUE(std::holds_alternative<live::OscRequest>(asked));
    EXPECT_EQ(std::get<live::OscRequest>(asked).input.text, "warm.look");
}

// Once "param/flow_scale" exists beside "param/Flow Scale", the address fits both. The request is
// refused, naming both commands, rather than picking one.
TEST(OscMapping, NamesThatOnlyCaseOrUnderscoresTellApartAreRefused) {
    live::CommandTable commands = table();
    commands.add({"param/flow_scale", "", CommandArgument::Number, [](const CommandInput&) {}, {}});
    const auto asked = live::oscRequest(commands, "/morvanith/param/flow_scale", {number('f', 1)}, "x.look");
    ASSERT_TRUE(std::holds_alternative<live::OscRefusal>(asked));
    EXPECT_NE(std::get<live::OscRefusal>(asked).reason.find("'param/Flow Scale' or 'param/flow_scale'"),
              std::string::npos);
}

// Each command's address must contain no spaces and must map back to that very Command object.
// Pointer equality also means no two commands in the table fold to the same address.
TEST(OscMapping, EveryCommandIsReachableAtItsOwnAddress) {
    const live::CommandTable commands = table();
    for (const live::Command& command : commands.commands()) {
        SCOPED_TRACE(command.name);
        EXPECT_EQ(live::oscAddress(command).find(' '), std::string::npos);
        EXPECT_EQ(live::oscCommand(commands, live::oscAddress(command)), &command);
    }
    // A space in the name becomes '_' in the address while the case is kept.
    EXPECT_EQ(live::oscAddress(*commands.find("param/Flow Scale")), "/morvanith/param/Flow_Scale");
}

// Number and OptionalNumber commands answer with a float read from their current text, so "120.0"
// answers 120. Text commands answer 's' with the text itself. A command without a getter, such as
// tap, has no answer.
TEST(OscMapping, AnswersAreNumbersForNumbersAndTextsForTexts) {
    const live::CommandTable commands = table();
    const struct {
        const char* command;
        std::optional<char> type;
        double number;
        const char* text;
    } cases[] = {
        {"param/Flow Scale", 'f', 2.5, ""}, {"bpm", 'f', 120.0, ""},
        {"panel", 'f', 1.0, ""},            {"param/Title", 's', 0, "hello"},
        {"look/load", 's', 0, "looks/session.look"}, {"tap", std::nullopt, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const std::optional<OscArgument> value = live::oscReplyValue(*commands.find(c.command));
        ASSERT_EQ(value.has_value(), c.type.has_value());
        if (!value) continue;
        EXPECT_EQ(value->type, *c.type);
        EXPECT_EQ(value->number, c.number);
        EXPECT_EQ(value->text, c.text);
    }
}

// A bare port means host 127.0.0.1. Otherwise it is HOST:PORT, with an IPv6 host in brackets. The
// port must be 1 to 65535. A refusal always leaves a non-empty problem text.
TEST(OscEndpoint, PortOrAddressAndPort) {
    const struct {
        const char* text;
        const char* host;  // null: refused
        int port;
    } cases[] = {
        {"9000", "127.0.0.1", 9000},       {"0.0.0.0:9000", "0.0.0.0", 9000}, {"localhost:1", "localhost", 1},
        {"[::1]:65535", "::1", 65535},     {"0", nullptr, 0},                 {"65536", nullptr, 0},
        {"-1", nullptr, 0},                {"90x", nullptr, 0},               {"", nullptr, 0},
        {":9000", nullptr, 0},             {"1.2.3.4:", nullptr, 0},          {"::1:9000", nullptr, 0},
        {"[::1]9000", nullptr, 0},         {"99999999999", nullptr, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string problem;
        const std::optional<live::OscEndpoint> endpoint = live::parseOscEndpoint(c.text, problem);
        ASSERT_EQ(endpoint.has_value(), c.host != nullptr) << problem;
        if (!endpoint) {
            EXPECT_FALSE(problem.empty());
            continue;
        }
        EXPECT_EQ(endpoint->host, c.host);
        EXPECT_EQ(endpoint->port, c.port);
    }
}

// --- the wire -------------------------------------------------------------------------------------------------

std::vector<uint8_t> encoded(lo_message message, const char* address) {
    // lo_message_serialise returns a malloc'd buffer, which is copied out and freed. The message
    // is freed here too, so a caller must not use it afterwards.
    size_t size = 0;
    void* data = lo_message_serialise(message, address, nullptr, &size);
    std::vector<uint8_t> bytes(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    std::free(data);
    lo_message_free(message);
    return bytes;
}

std::vector<uint8_t> bundleOf(const std::vector<std::vector<uint8_t>>& elements) {
    // The "#bundle" string with its terminating zero, then an 8-byte time tag whose value 1 means
    // "immediately" in OSC. Each element follows behind its 32-bit big-endian byte count.
    std::vector<uint8_t> bundle = {'#', 'b', 'u', 'n', 'd', 'l', 'e', 0, 0, 0, 0, 0, 0, 0, 0, 1};
    for (const std::vector<uint8_t>& element : elements) {
        const uint32_t size = htonl(static_cast<uint32_t>(element.size()));
        const uint8_t* sizeBytes = reinterpret_cast<const uint8_t*>(&size);
        bundle.insert(bundle.end(), sizeBytes, sizeBytes + 4);
        bundle.insert(bundle.end(), element.begin(), element.end());
    }
    return bundle;
}

// Nine arguments, one of each type liblo can add here, must come back in order with their tags
// "ihfdTFsSN". 2^40 must survive the int64 conversion to double exactly.
TEST(OscWire, MessagesAndBundlesAreDecodedWithEveryType) {
    lo_message all = lo_message_new();
    lo_message_add_int32(all, -3);
    lo_message_add_int64(all, 1LL << 40);
    lo_message_add_float(all, 0.5f);
    lo_message_add_double(all, 0.25);
    lo_message_add_true(all);
    lo_message_add_false(all);
    lo_message_add_string(all, "text");
    lo_message_add_symbol(all, "symbol");
    lo_message_add_nil(all);
    const std::vector<uint8_t> packet = encoded(all, "/morvanith/param/x");

    const std::vector<live::OscMessage> messages = live::decodeOscPacket(packet.data(), packet.size());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].malformed, "");
    EXPECT_EQ(messages[0].address, "/morvanith/param/x");
    const std::vector<OscArgument>& a = messages[0].arguments;
    ASSERT_EQ(a.size(), 9u);
    const std::string types = {a[0].type, a[1].type, a[2].type, a[3].type, a[4].type,
                               a[5].type, a[6].type, a[7].type, a[8].type};
    EXPECT_EQ(types, "ihfdTFsSN");
    EXPECT_EQ(a[0].number, -3);
    EXPECT_EQ(a[1].number, static_cast<double>(1LL << 40));
    EXPECT_EQ(a[2].number, 0.5);
    EXPECT_EQ(a[3].number, 0.25);
    EXPECT_EQ(a[6].text, "text");
    EXPECT_EQ(a[7].text, "symbol");

    const std::vector<uint8_t> tap = encoded(lo_message_new(), "/morvanith/tap");
    // Nested bundles flatten depth-first in their order: the inner tap, then param/x, then the
    // outer tap.
    const std::vector<uint8_t> nested = bundleOf({bundleOf({tap, packet}), tap});
    const std::vector<live::OscMessage> inBundle = live::decodeOscPacket(nested.data(), nested.size());
    ASSERT_EQ(inBundle.size(), 3u);
    EXPECT_EQ(inBundle[0].address, "/morvanith/tap");
    EXPECT_EQ(inBundle[1].address, "/morvanith/param/x");
    EXPECT_EQ(inBundle[1].arguments.size(), 9u);
    EXPECT_EQ(inBundle[2].address, "/morvanith/tap");
}

TEST(OscWire, PacketsThatAreNotOscAreMarkedMalformed) {
    std::vector<uint8_t> cut = bundleOf({encoded(lo_message_new(), "/morvanith/tap")});
    // Bytes 16 to 19 hold the first element's big-endian size, so byte 19 is its low byte. 200 is
    // more than remains in the packet.
    cut[19] = 200;  // the element claims more than the bundle holds
    std::vector<uint8_t> deep = encoded(lo_message_new(), "/morvanith/tap");
    // Twenty levels of bundles around one message.
    for (int level = 0; level < 20; ++level) deep = bundleOf({deep});
    const std::vector<std::vector<uint8_t>> packets = {
        {'h', 'e', 'l', 'l', 'o'},
        {'/', 'x', 0, 0, 'i', 'i', 0, 0},  // types without their ','
        encoded([] {
            lo_message m = lo_message_new();
            lo_message_add_int32(m, 1);
            return m;
        }(), "/morvanith/bpm"),
        cut,
        deep,
    };
    for (size_t i = 0; i < packets.size(); ++i) {
        SCOPED_TRACE("packet " + std::to_string(i));
        std::vector<uint8_t> packet = packets[i];
        // Dropping the last 4 bytes removes the int32 value that the type string still announces.
        if (i == 2) packet.resize(packet.size() - 4);  // the int32 is missing
        const std::vector<live::OscMessage> messages = live::decodeOscPacket(packet.data(), packet.size());
        // Each broken packet still yields messages, and the last one is marked malformed with a
        // reason.
        ASSERT_FALSE(messages.empty());
        EXPECT_FALSE(messages.back().malformed.empty());
    }
}

// encodeOscMessage writes zero or one argument. Each case must decode back to the same address,
// tag, number and text.
TEST(OscWire, AnswersEncodeAsOneFloatOneTextOrNothing) {
    const struct {
        std::optional<OscArgument> value;
        const char* types;
    } cases[] = {{OscArgument{'f', 0.75, {}}, "f"}, {OscArgument{'s', 0, "a.look"}, "s"}, {std::nullopt, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.types);
        const std::vector<uint8_t> bytes = live::encodeOscMessage("/morvanith/x", c.value);
        const std::vector<live::OscMessage> back = live::decodeOscPacket(bytes.data(), bytes.size());
        ASSERT_EQ(back.size(), 1u);
        EXPECT_EQ(back[0].address, "/morvanith/x");
        ASSERT_EQ(back[0].arguments.size(), std::string(c.types).size());
        if (c.value) {
            EXPECT_EQ(back[0].arguments[0].type, c.value->type);
            EXPECT_EQ(back[0].arguments[0].number, c.value->number);
            EXPECT_EQ(back[0].arguments[0].text, c.value->text);
        }
    }
}

// --- the server over loopback -------------------------------------------------------------------------------

class Peer {
public:
    // A UDP socket bound to loopback without a port, so the system picks one. That is the sender
    // address the server sees and replies to.
    Peer() {
        socket_ = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in any{};
        any.sin_family = AF_INET;
        any.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(socket_, reinterpret_cast<sockaddr*>(&any), sizeof any);
    }
    ~Peer() { ::close(socket_); }
    void send(int port, const std::vector<uint8_t>& packet) {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<uint16_t>(port));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::sendto(socket_, packet.data(), packet.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }
    // The next packet, or nothing within a generous wait.
    std::vector<live::OscMessage> receive() {
        pollfd wait{socket_, POLLIN, 0};
        // Waits at most 20 s; on timeout or error it returns no messages.
        if (::poll(&wait, 1, 20000) != 1) return {};
        // 65536 bytes holds any UDP datagram, so a reply cannot be cut short.
        std::vector<uint8_t> packet(65536);
        const ssize_t size = ::recv(socket_, packet.data(), packet.size(), 0);
        return size > 0 ? live::decodeOscPacket(packet.data(), static_cast<size_t>(size))
                        : std::vector<live::OscMessage>{};
    }

private:
    int socket_ = -1;
};

// Polls the server's queue every 5 ms until a message arrives or the time runs out.
std::optional<live::OscMessage> nextWithin(live::OscServer& server, int seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        if (std::optional<live::OscMessage> message = server.next()) return message;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return std::nullopt;
}

TEST(OscServer, QueuesWhatArrivesAndAnswersTheSender) {
    // Port 0 lets the system choose, and port() must report the port actually bound.
    live::OscServer server({"127.0.0.1", 0});
    ASSERT_GT(server.port(), 0);
    Peer peer;
    peer.send(server.port(), live::encodeOscMessage("/morvanith/bpm", OscArgument{'f', 128, {}}));
    const std::optional<live::OscMessage> message = nextWithin(server, 20);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->address, "/morvanith/bpm");
    ASSERT_EQ(message->arguments.size(), 1u);
    EXPECT_EQ(message->arguments[0].number, 128);

    // The reply goes back to the address the message came from, which is the Peer's socket.
    server.reply(*message, "/morvanith/bpm", OscArgument{'f', 128, {}});
    const std::vector<live::OscMessage> answer = peer.receive();
    ASSERT_EQ(answer.size(), 1u);
    EXPECT_EQ(answer[0].address, "/morvanith/bpm");
    ASSERT_EQ(answer[0].arguments.size(), 1u);
    EXPECT_EQ(answer[0].arguments[0].number, 128);
}

TEST(OscServer, APortThatIsTakenOrAnAddressNotHereIsAnError) {
    live::OscServer first({"127.0.0.1", 0});
    for (const live::OscEndpoint& endpoint :
         {live::OscEndpoint{"127.0.0.1", first.port()}, live::OscEndpoint{"192.0.2.1", 9000},
          live::OscEndpoint{"no-such-host.invalid", 9000}}) {
        SCOPED_TRACE(endpoint.host);
        try {
            live::OscServer second(endpoint);
            ADD_FAILURE() << "bound";
        } catch (const toolkit::ToolError& error) {
            EXPECT_NE(std::string(error.what()).find("cannot listen for OSC on " + endpoint.host), std::string::npos)
                << error.what();
        }
    }
}

TEST(OscServer, AFullQueueDropsAndCountsInsteadOfWaiting) {
    // The queue holds at most 4 messages.
    live::OscServer server({"127.0.0.1", 0}, 4);
    Peer peer;
    // One packet of 20 messages: a socket's buffer cannot lose part of it, so exactly 16 find no room.
    std::vector<std::vector<uint8_t>> taps(20, live::encodeOscMessage("/morvanith/tap", std::nullopt));
    peer.send(server.port(), bundleOf(taps));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Arrival is asynchronous, so the loop waits until all 16 drops have been counted or 20 s
    // pass.
    while (server.dropped() < 16 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(server.dropped(), 16u);
    // Draining must yield exactly the 4 messages that found room.
    int queued = 0;
    while (server.next()) ++queued;
    EXPECT_EQ(queued, 4);
    // Room again: the next message is queued.
    peer.send(server.port(), live::encodeOscMessage("/morvanith/tap", std::nullopt));
    // After draining there is room again. The next message queues and the drop count stays at 16.
    EXPECT_TRUE(nextWithin(server, 20));
    EXPECT_EQ(server.dropped(), 16u);
}

}  // namespace
