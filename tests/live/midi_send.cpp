// A small MIDI sender for the live tests, through JACK: connects to the first destination whose name holds
// TARGET (waiting for it to appear), or with --virtual NAME offers a source port of that name, then sends:
//   cc CHANNEL NUMBER VALUE | note CHANNEL NUMBER | clock BPM BEATS | start | sleep SECONDS
// --repeat SECONDS sends the steps again until that long has passed (for a receiver that connects later).
#include <RtMidi.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void usage(const char* why) {
    std::fprintf(stderr, "midi_send: %s\nusage: midi_send [--repeat SECONDS] (TARGET | --virtual NAME) STEP...\n",
                 why);
    std::exit(2);
}

void send(RtMidiOut& out, std::vector<unsigned char> message) { out.sendMessage(&message); }

void sleepFor(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

int number(char** argv, int at, int argc) {
    if (at >= argc) usage("a step is missing a number");
    return std::atoi(argv[at]);
}

// Runs the steps from argv[first]; a step it does not know ends the program with a usage error.
void runSteps(RtMidiOut& out, int argc, char** argv, int first) {
    for (int at = first; at < argc;) {
        const std::string step = argv[at++];
        if (step == "cc") {
            const int channel = number(argv, at, argc), control = number(argv, at + 1, argc),
                      value = number(argv, at + 2, argc);
            at += 3;
            send(out, {static_cast<unsigned char>(0xB0 | ((channel - 1) & 0x0F)), static_cast<unsigned char>(control),
                       static_cast<unsigned char>(value)});
        } else if (step == "note") {
            const int channel = number(argv, at, argc), note = number(argv, at + 1, argc);
            at += 2;
            const auto status = static_cast<unsigned char>(0x90 | ((channel - 1) & 0x0F));
            send(out, {status, static_cast<unsigned char>(note), 100});
            sleepFor(0.05);
            send(out, {status, static_cast<unsigned char>(note), 0});
        } else if (step == "clock") {
            const double bpm = std::atof(argv[at]);
            const int beats = number(argv, at + 1, argc);
            at += 2;
            if (bpm <= 0) usage("clock needs a tempo above 0");
            // On an absolute schedule, so that late wake-ups do not add up.
            const auto interval = std::chrono::duration<double>(60.0 / bpm / 24.0);
            const Clock::time_point start = Clock::now();
            for (int tick = 0; tick < beats * 24; ++tick) {
                std::this_thread::sleep_until(start + std::chrono::duration_cast<Clock::duration>(interval * tick));
                send(out, {0xF8});
            }
        } else if (step == "start") {
            send(out, {0xFA});
        } else if (step == "sleep") {
            if (at >= argc) usage("sleep needs seconds");
            sleepFor(std::atof(argv[at++]));
        } else {
            usage(("no step '" + step + "'").c_str());
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    int at = 1;
    double repeat = 0.0;
    if (at + 1 < argc && std::string(argv[at]) == "--repeat") {
        repeat = std::atof(argv[at + 1]);
        at += 2;
    }
    if (at >= argc) usage("no TARGET");
    try {
        RtMidiOut out(RtMidi::UNIX_JACK, "midi_send");
        if (std::string(argv[at]) == "--virtual") {
            if (at + 1 >= argc) usage("--virtual needs a NAME");
            out.openVirtualPort(argv[at + 1]);
            at += 2;
        } else {
            const std::string target = argv[at++];
            const Clock::time_point deadline = Clock::now() + std::chrono::seconds(30);
            bool open = false;
            while (!open) {
                for (unsigned port = 0; port < out.getPortCount(); ++port)
                    if (out.getPortName(port).find(target) != std::string::npos) {
                        out.openPort(port);
                        open = true;
                        break;
                    }
                if (open) break;
                if (Clock::now() > deadline) {
                    std::fprintf(stderr, "midi_send: no destination '%s' appeared\n", target.c_str());
                    return 1;
                }
                sleepFor(0.1);
            }
            // The connection is made by the server's next cycle.
            sleepFor(0.3);
        }
        const Clock::time_point until = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                           std::chrono::duration<double>(repeat));
        do runSteps(out, argc, argv, at);
        while (Clock::now() < until);
        // What is queued leaves with the server's next cycles.
        sleepFor(0.3);
    } catch (const RtMidiError& failure) {
        std::fprintf(stderr, "midi_send: %s\n", failure.getMessage().c_str());
        return 1;
    }
    return 0;
}
