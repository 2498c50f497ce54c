/*
 * Turns the command line into a LiveOptions. CLI11 binds most options straight to their fields; a
 * few go first into local strings or flags, which are checked and converted only after app.parse
 * succeeds. Sizes go through the shared width-by-height parser with this tool's limits.
 * --output-window and --midi-in are read by whether they were given at all, so their bare forms
 * still count. Every parse or validation failure ends in one printed line and status 2, help and
 * --version return their own codes, and nullopt tells the caller to go on.
 */
#include "tools/live/live_options.h"

#include "tools/live/key_bindings.h"
#include "toolkit/frame_size.h"
#include "toolkit/number_range_option.h"
#include "toolkit/standard_options.h"

#include <CLI/CLI.hpp>

#include <cmath>
#include <cstdio>

namespace live {
namespace {

// Lines of at most `width` characters, broken between words.
std::string wrapped(const std::string& text, size_t width) {
    // Greedy fill: a word joins the current line unless it, plus a space, would pass `width`. A
    // word longer than `width` stays whole on a line of its own. Example with width 10 on "aa bbbb
    // cccccc": "aa bbbb" is 7 long, and adding " cccccc" would make 14, so the result is "aa
    // bbbb\ncccccc\n".
    std::string out, line;
    size_t at = 0;
    while (at < text.size()) {
        const size_t space = text.find(' ', at);
        const std::string word = text.substr(at, space == std::string::npos ? std::string::npos : space - at);
        // Moves past the space just found, or to the end when none is left, so the loop stops
        // after the last word.
        at = space == std::string::npos ? text.size() : space + 1;
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            out += line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    // The last line also gets a newline; empty text gives just "\n".
    return out + line + "\n";
}

// The --help banner. The keys and looks paragraphs are wrapped here because the key list comes
// from keysHelp() at run time.
std::string description() {
    return "morvanith-live: plays the Morvanith paint effect (or any FFGL 2.x plug-in) live in a window, with a\n"
           "control panel made from the plug-in's own parameters.\n"
           "\n"
           "Source: the built-in test scene, a video file (looped), a still image, or a camera (--camera).\n" +
           wrapped("Keys: " + keysHelp() + ".", 110) +
           "Drag a slider to change it (a click alone leaves it); Ctrl+click it to type a number, sent on Enter.\n"
           "Double-click a control to reset it to the plug-in's default.\n" +
           wrapped("Looks: the *.look files of the looks folder (--looks), sorted by name, are looks 1 to 9. A "
                   "crossfade glides numbers (standard, integer, colour) in a straight line from the values of "
                   "the moment it starts and switches choices, switches, texts and files halfway; it lasts the "
                   "seconds or beats set last in the panel (2 s at first; beats at the tempo when it starts). "
                   "A parameter you move during a fade leaves it. A look's [keys] play from the moment it is "
                   "loaded, recalled or faded in; another look stops them.", 110) +
           "Snapshots and recordings hold the picture as the window shows it: opaque, whatever alpha the plug-in\n"
           "leaves. A video recording carries the sound the session hears: --audio-in, or the source video's sound\n"
           "as its loops played it; it goes under the pictures when the take stops.\n" +
           "Exit status: 0 closed or quit (or SIGINT/SIGTERM); 1 a failure, printed on one line; 2 a usage error;\n"
           "3 the plug-in crashed (its file and the signal are printed; a recording in progress is not kept).\n";
}

// The limits that sizeProblem and parseSize share; the --size and --window error text words them
// as even, 16 to 8192.
constexpr toolkit::SizeLimits kSizeLimits{16, 8192, true};

}  // namespace

std::optional<std::string> sizeProblem(const std::string& text) { return toolkit::widthByHeightProblem(text, kSizeLimits); }

// Uses the same kSizeLimits as sizeProblem.
std::optional<std::pair<int, int>> parseSize(const std::string& text) {
    return toolkit::parseWidthByHeight(text, kSizeLimits);
}

std::optional<int> parseOptions(int argc, char** argv, LiveOptions& options) {
    // CLI11 prints the description above the option list in --help.
    CLI::App app(description(), "morvanith-live");
    // Gives option names a 30-character column in --help.
    app.get_formatter()->column_width(30);
    bool version = false;
    app.add_flag("--version", version, "Print the version and exit");

    app.add_option("input", options.input, "Video (looped) or image file; none shows the built-in test scene");
    // With excludes, a camera given together with an input file is a usage error.
    app.add_option("--camera", options.camera, "Camera device (V4L2), e.g. /dev/video0")->excludes("input");
    app.add_option("--plugin", options.plugin,
                   "An FFGL 2.x effect or source file to host instead of the built-in Morvanith");
    // expected(0, 1) lets --fullscreen stand alone; a bare --fullscreen then takes the default
    // string, monitor 0.
    app.add_option("--fullscreen", options.fullscreen, "Start full screen, on monitor N (default 0)")
        ->expected(0, 1)
        ->default_str("0");
    // Kept as text because a bare --output-window (which leaves "window") must be told apart from
    // one that names a monitor.
    std::string outputWindow;
    app.add_option("--output-window", outputWindow,
                   "Show the picture alone in a second window, for a projector or a capture program: full screen "
                   "on monitor N, or without N a window of the picture's own size (the panel stays in the first)")
        ->expected(0, 1)
        ->default_str("window");
    // Kept as text and converted after parsing, so that errors use this tool's wording.
    std::string size, windowSize;
    app.add_option("--size", size, "Processing size WIDTHxHEIGHT; default: the video's (at most 1280 wide), "
                                   "or 1280x720");
    app.add_option("--window", windowSize, "Window size WIDTHxHEIGHT; default: fits the picture and the panel");
    // capture_default_str shows the field's starting value, 120, in --help.
    app.add_option("--bpm", options.bpm, "Tempo for the beat clock (FF_SET_BEATINFO); T taps a new one")
        ->check(toolkit::numberFromTo(20.0, 300.0))
        ->capture_default_str();
    app.add_option("--audio-in", options.audioIn,
                   "Drive the spectrum from a capture device: a PulseAudio source (e.g. default) or alsa:NAME");
    app.add_option("--audio-gain", options.audioGain, "Multiplies the spectrum sent to the plug-in")
        ->check(toolkit::numberFromTo(0.0, 1000.0))
        ->capture_default_str();
    app.add_flag("--play-sound", options.playSound, "Play a video's sound (PulseAudio) along with its pictures");
    app.add_option("--record", options.record,
                   "Record from the start into FILE.mp4/.mov/.mkv or DIR/name_%05d.png (R toggles)");
    // Both flags are folded into options.overwrite after parsing; because -n excludes -y, at most
    // one of them is set.
    bool yes = false, no = false;
    app.add_flag("-y", yes, "Overwrite an existing --record file without asking");
    app.add_flag("-n", no, "Never overwrite an existing --record file")->excludes("-y");
    app.add_option("--look", options.look, "Load a look file at the start (the format morvanith-render reads)");
    app.add_option("--looks", options.looks,
                   "Folder of the looks that 1-9 recall and Shift+1-9 fade to (its *.look files by name); "
                   "default: --look's folder, else the current one");
    app.add_option("--snapshots", options.snapshotFolder, "Folder for snapshots (S)")->capture_default_str();
    app.add_option("--style", options.style, "Start with this choice of the plug-in's \"Style\"");
    // Without extra args, each -p takes exactly one NAME=VALUE. Repeating -p adds to the vector,
    // and one -p cannot swallow the words after it.
    app.add_option("-p,--param", options.parameters,
                   "\"NAME=VALUE\" at the start, by the parameter's own name (see --list-params)")
        ->allow_extra_args(false);
    app.add_flag("--list-params", options.listParameters,
                 "Print the plug-in's parameters (names, types, defaults, ranges) and exit; opens no window");
    app.add_flag("--json", options.json, "With --list-params: print JSON");
    app.add_flag("--no-vsync", options.noVsync, "Draw as fast as possible instead of at the display's rate");
    app.add_flag("--hide-panel", options.hidePanel, "Start with the panel hidden (Tab shows it)");
    app.add_flag("--hide-overlay", options.hideOverlay, "Start with the overlay hidden (I shows it)");
    // Only values above 0 are accepted, so the field's 0 keeps meaning "no time limit".
    app.add_option("--quit-after", options.quitAfter, "Close by itself after SECONDS")
        ->check(toolkit::numberAbove(0));
    app.add_flag("--timing", options.timing,
                 "At exit, print the plug-in's frame time and the host's time outside it, and their ratio");
    app.add_option("--state-file", options.stateFile,
                   "Keep FILE up to date with the values read back from the plug-in (for scripts)");
    app.add_option("--soak", options.soakSeconds,
                   "Run SECONDS changing parameters and styles by itself, sampling memory and GL objects")
        ->check(toolkit::numberAbove(0));
    app.add_option("--soak-log", options.soakLog, "Write the soak's samples to FILE");
    app.add_option("--osc", options.osc,
                   "Take remote control over OSC (UDP) on PORT, on loopback only (127.0.0.1); ADDRESS:PORT "
                   "listens there instead, e.g. 0.0.0.0:9000 on every interface, for a phone or tablet")
        ->type_name("[ADDRESS:]PORT");
    // Copied to options.midiIn only when the option is given. If it is absent, the field stays
    // nullopt; a bare --midi-in gives an empty string, meaning a port of our own.
    std::string midiIn;
    app.add_option("--midi-in", midiIn,
                   "Take MIDI (through JACK when a JACK server runs, else ALSA) from the source whose name holds "
                   "PORT, or without PORT on a port of its own (morvanith-live:midi_in) for others to connect to; "
                   "mappings in midi.map beside the look file, M learns one, the clock sets the BPM")
        ->expected(0, 1)
        ->type_name("[PORT]");

    try {
        // CLI11 reports bad input and help requests by throwing; each case is caught below.
        app.parse(argc, argv);
        if (version) {
            return toolkit::printVersion("morvanith-live");
        }
        // When neither flag is given, the default Ask remains.
        options.overwrite = yes ? Overwrite::Always : no ? Overwrite::Never : Overwrite::Ask;
        // Worded as morvanith-render words its --size, with the rule this tool adds: even sides.
        const auto checkedSize = [](const char* option, const std::string& text) {
            // A ValidationError thrown here reaches the ParseError handler below, so a bad size
            // prints one line and gives status 2, just like CLI11's own errors.
            if (const std::optional<std::string> problem = sizeProblem(text))
                throw CLI::ValidationError(option, "needs WIDTHxHEIGHT (even, 16 to 8192), not " + text + ": " +
                                                       *problem);
            // Reached only when sizeProblem found nothing wrong with the text.
            return parseSize(text);
        };
        if (!size.empty()) options.size = checkedSize("--size", size);
        if (!windowSize.empty()) options.windowSize = checkedSize("--window", windowSize);
        // --json without --list-params is a usage error.
        if (options.json && !options.listParameters) throw CLI::ValidationError("--json", "goes with --list-params");
        // The option's count, not its string, shows whether it was given. A bare --output-window
        // leaves the default "window", which means a window of the picture's own size.
        if (app.count("--output-window") > 0) {
            options.outputWindow = true;
            if (!outputWindow.empty() && outputWindow != "window") {
                // Allowing at most three digits keeps stoi from overflowing and rules out signs
                // and spaces. Example: "2" gives monitor 2, while "-1" and "1234" are refused.
                const bool digits = outputWindow.size() <= 3 &&
                                    std::all_of(outputWindow.begin(), outputWindow.end(),
                                                [](unsigned char c) { return std::isdigit(c); });
                if (!digits)
                    throw CLI::ValidationError("--output-window", "needs a monitor number from 0, not " + outputWindow);
                options.outputMonitor = std::stoi(outputWindow);
            }
        }
        if (app.count("--midi-in") > 0) options.midiIn = midiIn;
        // CLI11 has already made the value an int, so only negative numbers are left to refuse.
        if (options.fullscreen && *options.fullscreen < 0)
            throw CLI::ValidationError("--fullscreen", "needs a monitor number from 0");
    } catch (const CLI::CallForHelp& help) {
        // app.exit prints the help text and returns its exit code.
        return app.exit(help);
    } catch (const CLI::CallForAllHelp& help) {
        return app.exit(help);
    } catch (const CLI::ParseError& error) {
        // One line, like every other failure of the tool.
        toolkit::printError("morvanith-live", std::string(error.what()) + " (see --help)");
        // 2 is the usage-error status that the --help banner lists.
        return 2;
    }
    // nullopt means the command line is good and the caller should go on.
    return std::nullopt;
}

}  // namespace live
