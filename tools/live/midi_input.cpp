#include "tools/live/midi_input.h"

#include "toolkit/tool_error.h"

#include <RtMidi.h>
#include <jack/jack.h>
#include <unistd.h>

namespace live {
namespace {

constexpr const char* kClientName = "morvanith-live";
constexpr const char* kPortName = "midi_in";

// libjack reports a server it cannot reach on stderr, line after line; the session says it once itself.
void quiet(const char*) {}

bool jackServerRuns() {
    jack_set_error_function(quiet);
    jack_set_info_function(quiet);
    jack_status_t status{};
    jack_client_t* client = jack_client_open("morvanith-live-probe", JackNoStartServer, &status);
    if (!client) return false;
    jack_client_close(client);
    return true;
}

void onMessage(double delta, std::vector<unsigned char>* message, void* input) {
    static_cast<MidiInput*>(input)->received(delta, *message);
}

// RtMidi would print to stderr; what failed is kept for the one line the session reports. It may run on the
// back-end's thread, so it only records.
void onError(RtMidiError::Type type, const std::string& text, void* failure) {
    if (type == RtMidiError::WARNING || type == RtMidiError::DEBUG_WARNING) return;
    *static_cast<std::string*>(failure) = text;
}

}  // namespace

MidiInput::MidiInput(const std::string& source) {
    RtMidi::Api api = RtMidi::UNIX_JACK;
    if (!jackServerRuns()) {
        // Without the sequencer's device the ALSA back-end would only complain on stderr before failing.
        if (access("/dev/snd/seq", R_OK | W_OK) != 0)
            throw toolkit::ToolError("--midi-in: no MIDI system: no JACK server runs and there is no ALSA "
                                     "sequencer (/dev/snd/seq)");
        api = RtMidi::LINUX_ALSA;
    }
    const std::string system = api == RtMidi::UNIX_JACK ? "JACK" : "ALSA";
    try {
        input_ = std::make_unique<RtMidiIn>(api, kClientName, kQueued);
        input_->setErrorCallback(onError, &failure_);
        // The clock's ticks are wanted; system exclusive and active sensing are not.
        input_->ignoreTypes(true, false, true);
        input_->setCallback(onMessage, this);
        if (source.empty()) {
            input_->openVirtualPort(kPortName);
            description_ = system + " port " + kClientName + ":" + kPortName;
        } else {
            std::string names;
            const unsigned count = input_->getPortCount();
            for (unsigned i = 0; i < count; ++i) {
                const std::string name = input_->getPortName(i);
                if (name.find(source) != std::string::npos) {
                    input_->openPort(i, kPortName);
                    description_ = system + " source " + name;
                    break;
                }
                names += (names.empty() ? "" : ", ") + name;
            }
            if (description_.empty())
                throw toolkit::ToolError("--midi-in '" + source + "': no " + system + " MIDI source matches (" +
                                         (names.empty() ? std::string("there are none") : "there are: " + names) +
                                         ")");
        }
        // A port of our own never counts as open to RtMidi; its failure shows only through the error callback.
        if (!failure_.empty() || (!source.empty() && !input_->isPortOpen()))
            throw toolkit::ToolError("--midi-in: " + (failure_.empty() ? "cannot open " + description_ : failure_));
    } catch (const RtMidiError& failure) {
        throw toolkit::ToolError("--midi-in: " + failure.getMessage());
    }
}

MidiInput::~MidiInput() {
    if (input_) {
        input_->cancelCallback();
        input_->closePort();
    }
}

void MidiInput::received(double deltaSeconds, const std::vector<unsigned char>& message) {
    clock_ += deltaSeconds;
    const std::optional<MidiEvent> event = parseMidiMessage(message.data(), message.size(), clock_);
    if (!event) return;
    std::lock_guard<std::mutex> lock(mutex_);
    if (queue_.size() >= kQueued) return;
    queue_.push_back(*event);
}

std::vector<MidiEvent> MidiInput::take() {
    std::vector<MidiEvent> events;
    std::lock_guard<std::mutex> lock(mutex_);
    events.swap(queue_);
    return events;
}

}  // namespace live
