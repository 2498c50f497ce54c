/*
 * Holds the live session's state apart from the window: switches, tempo, the look file and looks
 * bank, a crossfade and keyframe tracks, the recorder, and a short queue of notices. The
 * constructor registers every command as a pair of lambdas over this object's fields, so keys, the
 * panel and remote control all change the same state. Parameter writes go through the
 * ParameterPort. A look's settings are split into those written at once and those held in
 * pendingSettings_ until the plug-in has seen the write marked by pendingAfterWrite_. Each frame,
 * advance() runs before the plug-in's frame and afterFrame() after it; stopped takes pass to the
 * finisher, which reports back through notify().
 */
#include "tools/live/live_controller.h"

#include "toolkit/png_writer.h"
#include "toolkit/staged_outputs.h"
#include "tools/live/look_mapping.h"
#include "tools/live/take_names.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace live {
namespace {

// A notice is due for 4 seconds after it is shown, and at most 4 are kept, the oldest dropped
// first.
constexpr double kNoticeSeconds = 4.0;
constexpr size_t kNoticesShown = 4;
// Longer fades than these are a mistake rather than a performance.
constexpr double kLongestFadeSeconds = 600.0;
// At 120 BPM, 1024 beats last 512 seconds.
constexpr double kLongestFadeBeats = 1024.0;

// The settings written now followed by those that wait a frame. This is both the crossfade's
// target and the values tracks hold, so both halves of a plan count.
std::vector<toolkit::ParameterSetting> allSettings(const SettingsPlan& plan) {
    std::vector<toolkit::ParameterSetting> settings = plan.now;
    settings.insert(settings.end(), plan.afterNextFrame.begin(), plan.afterNextFrame.end());
    return settings;
}

// The getter text of a switch.
std::string onOff(bool on) { return on ? "1" : "0"; }

// A switch command: toggled without a value, set with one.
Command switchCommand(const char* name, const char* summary, bool& state) {
    // The lambdas keep a reference to `state`, so it must outlive the command; every caller passes
    // one of the controller's fields. With a value, 0.7 turns it on and 0.2 turns it off; without
    // one, it flips.
    return {name, summary, CommandArgument::OptionalNumber,
            [&state](const CommandInput& input) { state = input.number ? *input.number >= 0.5f : !state; },
            [&state] { return onOff(state); }};
}

// Output longer than the 64-byte buffer is cut short by snprintf.
std::string formatted(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

}  // namespace

// options_, table_ (the plugin's parameter table) and parameters_ are kept as references, so they
// must outlive the controller.
LiveController::LiveController(const LiveOptions& options, const toolkit::LoadedPlugin& plugin,
                               ParameterPort& parameters, int width, int height, std::function<double()> now)
    : options_(options), table_(plugin.parameters), pluginName_(plugin.identity.name), parameters_(parameters),
      width_(width), height_(height), now_(std::move(now)) {
    bpm_ = options.bpm;
    panelShown_ = !options.hidePanel;
    overlayShown_ = !options.hideOverlay;
    // Without --look, lookPath_ keeps its default from the header.
    if (!options.look.empty()) lookPath_ = options.look;
    // The bank is listed once here and again only after a save.
    bankFolder_ = lookBankFolder(options.looks, options.look);
    bank_ = listLookBank(bankFolder_);
    addActions();
    addParameterCommands();
}

// Stopped takes are waited for before any member goes, so their notices can still be shown.
LiveController::~LiveController() { waitForTakes(); }

// Each finished take's outcome is printed and shown, errors on stderr.
void LiveController::waitForTakes() {
    for (const TakeOutcome& outcome : finisher_.waitForAll()) notify(outcome.message, outcome.error);
}

void LiveController::addActions() {
    commands_.add(switchCommand("panel", "show or hide the panel", panelShown_));
    commands_.add(switchCommand("overlay", "show or hide the overlay", overlayShown_));
    commands_.add(switchCommand("source", "show the source instead of the plug-in's picture", showingSource_));
    commands_.add(switchCommand("fullscreen", "full screen on the chosen monitor", fullscreenWanted_));
    // An action without a getter, so it has no value to report.
    commands_.add({"tap", "tap the tempo", CommandArgument::None, [this](const CommandInput&) { tap(); }, {}});
    commands_.add({"bpm", "set the tempo in beats per minute", CommandArgument::Number,
                   [this](const CommandInput& input) {
                       // A remote's value is kept to the range TapTempo accepts. A tempo from the
                       // options is used as given.
                       bpm_ = std::clamp(static_cast<double>(*input.number), TapTempo::kMinimumBpm,
                                         TapTempo::kMaximumBpm);
                   },
                   [this] { return formatted("%.1f", bpm_); }});
    commands_.add({"record", "start or stop a recording", CommandArgument::OptionalNumber,
                   [this](const CommandInput& input) {
                       // With a value, it toggles only when the wish differs from the state: 1
                       // while recording does nothing, and 0 while recording stops the take.
                       // Without a value, it always toggles.
                       if (!input.number || (*input.number >= 0.5f) != recording()) toggleRecording();
                   },
                   [this] { return onOff(recording()); }});
    // This only raises a flag. The window later asks takeSnapshotRequest() and hands over the
    // picture.
    commands_.add({"snapshot", "write the picture as a PNG", CommandArgument::None,
                   [this](const CommandInput&) { snapshotRequested_ = true; }, {}});
    commands_.add({"look/file", "the look file that look/save and look/load use", CommandArgument::Text,
                   [this](const CommandInput& input) { lookPath_ = *input.text; }, [this] { return lookPath_; }});
    commands_.add({"look/save", "save the values as a look (to the look file, or to the file given)",
                   CommandArgument::OptionalText,
                   [this](const CommandInput& input) { saveLook(input.text.value_or(lookPath_)); },
                   [this] { return lookPath_; }});
    commands_.add({"look/load", "load a look (the look file, or the file given)", CommandArgument::OptionalText,
                   [this](const CommandInput& input) { loadLook(input.text.value_or(lookPath_)); },
                   [this] { return lookPath_; }});
    commands_.add({"look/recall", "switch at once to a look of the looks folder (1-9 or its name)",
                   CommandArgument::NumberOrText, [this](const CommandInput& input) { recallLook(input); },
                   [this] { return currentLook_; }});
    commands_.add({"look/fade", "crossfade to a look of the looks folder (1-9 or its name)",
                   CommandArgument::NumberOrText, [this](const CommandInput& input) { fadeToLook(input); },
                   [this] { return currentLook_; }});
    commands_.add({"fade/seconds", "make fades take this many seconds", CommandArgument::Number,
                   [this](const CommandInput& input) {
                       // Negative values become 0, and a length of 0 makes a fade a plain recall
                       // (see fadeToLook).
                       fadeLength_ = std::clamp(static_cast<double>(*input.number), 0.0, kLongestFadeSeconds);
                       fadeInBeats_ = false;
                   },
                   [this] { return formatted("%.2f", fadeSeconds()); }});
    commands_.add({"fade/beats", "make fades take this many beats (at the tempo when each starts)",
                   CommandArgument::Number,
                   [this](const CommandInput& input) {
                       // The getter shows beats from the seconds: a 2 s fade at 120 BPM reads
                       // 4.00.
                       fadeLength_ = std::clamp(static_cast<double>(*input.number), 0.0, kLongestFadeBeats);
                       fadeInBeats_ = true;
                   },
                   [this] { return formatted("%.2f", fadeSeconds() * bpm_ / 60.0); }});
    commands_.add(switchCommand("midi/learn", "map the next MIDI control to the control last touched on the panel",
                                midiLearning_));
    commands_.add({"quit", "end the session", CommandArgument::None,
                   [this](const CommandInput&) { quitRequested_ = true; }, {}});
}

// Parameters with no type, or of buffer type, get no command. Text types take text and all others
// take a number. Each lambda captures the index, not the record.
void LiveController::addParameterCommands() {
    for (const ffglhost::ParameterRecord& record : parameters_.records()) {
        if (!record.type || *record.type == ffgl::kTypeBuffer) continue;
        const FFUInt32 index = record.index;
        if (ffglhost::isTextType(*record.type)) {
            commands_.add({"param/" + record.name, "set " + record.name, CommandArgument::Text,
                           [this, index](const CommandInput& input) { setParameterText(index, *input.text); },
                           [this, index] { return parameters_.text(index); }});
        } else {
            commands_.add({"param/" + record.name, "set " + record.name, CommandArgument::Number,
                           [this, index](const CommandInput& input) { setParameter(index, *input.number); },
                           [this, index] { return formatted("%g", parameters_.value(index)); }});
        }
    }
}

// A slider or integer's value is clamped between the range's smaller and larger ends, so a
// reversed range {1, 0} turns 1.5 into 1. takeHold runs first so the next advance() cannot
// overwrite the performer's value.
void LiveController::setParameter(FFUInt32 index, float value) {
    // A value from a remote may be anything: a slider's is kept to its range. An option's range says nothing
    // of its elements' values, which the plug-in chooses.
    const std::vector<ffglhost::ParameterRecord>& records = parameters_.records();
    if (index < records.size() && records[index].range && records[index].type &&
        (*records[index].type == ffgl::kTypeStandard || *records[index].type == ffgl::kTypeInteger)) {
        const RangeStruct range = *records[index].range;
        value = std::clamp(value, std::min(range.min, range.max), std::max(range.min, range.max));
    }
    takeHold(index);
    parameters_.setValue(index, value);
}

void LiveController::setParameterText(FFUInt32 index, const std::string& text) {
    takeHold(index);
    parameters_.setText(index, text);
}

// The index leaves the running crossfade, the playing tracks and the tracks waiting for a fade to
// arrive.
void LiveController::takeHold(FFUInt32 index) {
    if (fade_) fade_->release(index);
    tracks_.release(index);
    const auto same = [&](const toolkit::ParameterTrack& track) { return track.index == index; };
    fadeTracks_.erase(std::remove_if(fadeTracks_.begin(), fadeTracks_.end(), same), fadeTracks_.end());
}

// Settings are written in order, so a later setting for the same index wins.
void LiveController::apply(const std::vector<toolkit::ParameterSetting>& settings) {
    for (const toolkit::ParameterSetting& setting : settings) {
        if (setting.isText)
            parameters_.setText(setting.index, setting.text);
        else
            parameters_.setValue(setting.index, setting.value);
    }
}

void LiveController::afterFrame() {
    // Nothing goes in until the port has seen the write noted when the settings were queued.
    if (pendingSettings_.empty() || parameters_.writesSeen() < pendingAfterWrite_) return;
    const std::vector<toolkit::ParameterSetting> settings = std::move(pendingSettings_);
    // The vector is cleared because a moved-from vector's contents are unspecified, so it is left
    // empty for the next queue.
    pendingSettings_.clear();
    apply(settings);
}

void LiveController::startWith(const std::vector<toolkit::ParameterSetting>& settings, const std::string& lookPath) {
    // Choices go in after a first frame, as a user's would; a look's values after the frame that loads its
    // choices' presets.
    SettingsPlan plan = planSettings(settings);
    if (!lookPath.empty()) {
        SettingsPlan look = planLookFile(lookPath, table_);
        // Each of the look's choices is inserted at the front, so they all come before the
        // command-line ones.
        for (const auto& setting : look.now) plan.now.insert(plan.now.begin(), setting);
        // The look's values also go first, so a -p value for the same parameter, applied after
        // them, wins.
        plan.afterNextFrame.insert(plan.afterNextFrame.begin(), look.afterNextFrame.begin(),
                                   look.afterNextFrame.end());
        // The command line brings no tracks, so the look's tracks replace the plan's.
        plan.tracks = std::move(look.tracks);
    }
    useLook(plan);
}

// Ends any fade and any tracks waiting for it, writes the choices, and queues the values behind
// the current write mark. The tracks restart from now, holding every setting of the plan.
void LiveController::useLook(const SettingsPlan& plan) {
    fade_.reset();
    fadeTracks_.clear();
    apply(plan.now);
    pendingSettings_ = plan.afterNextFrame;
    pendingAfterWrite_ = parameters_.writesMade();
    playTracks(plan.tracks, allSettings(plan));
}

void LiveController::playTracks(std::vector<toolkit::ParameterTrack> tracks,
                                const std::vector<toolkit::ParameterSetting>& held) {
    tracks_ = TrackPlayer(std::move(tracks), now_(), held);
}

// In beats, 4 beats at 90 BPM is 4 × 60 / 90 ≈ 2.67 seconds.
double LiveController::fadeSeconds() const { return fadeInBeats_ ? fadeLength_ * 60.0 / bpm_ : fadeLength_; }

void LiveController::recallLook(const CommandInput& input) {
    const BankChoice choice = chooseFromBank(bank_, input);
    // An unknown number or name only gives a notice; currentLook_ changes only after a load
    // succeeds.
    if (!choice.index) {
        notify(choice.problem, true);
        return;
    }
    const BankLook& look = bank_[*choice.index];
    try {
        useLook(planLookFile(look.path, table_));
        currentLook_ = look.name;
        notify("look " + look.name);
    } catch (const std::exception& failure) {
        notify(std::string("cannot load the look: ") + failure.what(), true);
    }
}

void LiveController::fadeToLook(const CommandInput& input) {
    const BankChoice choice = chooseFromBank(bank_, input);
    if (!choice.index) {
        notify(choice.problem, true);
        return;
    }
    const BankLook& look = bank_[*choice.index];
    const double seconds = fadeSeconds();
    try {
        SettingsPlan plan = planLookFile(look.path, table_);
        if (seconds <= 0.0) {
            useLook(plan);
        } else {
            // `from` starts as a copy of `to` so that it has the same indexes and kinds. The fade
            // then covers exactly the look's parameters, starting from their present values.
            std::vector<toolkit::ParameterSetting> to = allSettings(plan), from = to;
            for (toolkit::ParameterSetting& setting : from) {
                if (setting.isText)
                    setting.text = parameters_.text(setting.index);
                else
                    setting.value = parameters_.value(setting.index);
            }
            // The fade takes over from wherever the values are now, a fade's or a track's included.
            fade_.emplace(std::move(from), std::move(to), now_(), seconds);
            // The look's tracks wait for the fade to arrive. The running tracks stop, and queued
            // values of an earlier look are dropped so they cannot land over the fade.
            fadeTracks_ = std::move(plan.tracks);
            tracks_ = TrackPlayer();
            pendingSettings_.clear();
        }
        currentLook_ = look.name;
        notify("look " + look.name + (seconds > 0.0 ? formatted(" in %.2f s", seconds) : ""));
    } catch (const std::exception& failure) {
        notify(std::string("cannot load the look: ") + failure.what(), true);
    }
}

void LiveController::advance() {
    for (const TakeOutcome& outcome : finisher_.finished()) notify(outcome.message, outcome.error);
    // One time is read per call, so the fade and the tracks step to the same moment.
    const double now = now_();
    if (fade_) {
        // A choice that changes goes in before the frame and the values after it, as when a look is loaded,
        // so that a style's preset cannot overwrite them.
        const SettingsPlan plan = planSettings(fade_->step(now, parameters_.records()));
        if (!plan.afterNextFrame.empty()) {
            apply(plan.now);
            // The mark moves to the choices just written, so every queued value waits for a frame
            // that has seen them.
            pendingAfterWrite_ = parameters_.writesMade();
            pendingSettings_.insert(pendingSettings_.end(), plan.afterNextFrame.begin(), plan.afterNextFrame.end());
        } else if (!pendingSettings_.empty()) {
            // Values still wait behind a choice for a frame that has seen it: these go after them, in order, or
            // the older would land last.
            pendingSettings_.insert(pendingSettings_.end(), plan.now.begin(), plan.now.end());
        } else {
            apply(plan.now);
        }
        // On arrival, the fade's target becomes the values the look's tracks hold. The moved-from
        // fadeTracks_ is cleared so it is left empty.
        if (fade_->finished()) {
            const std::vector<toolkit::ParameterSetting> arrived = fade_->target();
            fade_.reset();
            playTracks(std::move(fadeTracks_), arrived);
            fadeTracks_.clear();
        }
    }
    // Tracks step after the fade. While a fade runs they are empty, because starting the fade
    // replaced them.
    if (tracks_.playing()) apply(tracks_.step(now));
}

void LiveController::tap() {
    // Nothing changes until TapTempo gives a tempo. The downbeat falls back to 0 when it gives
    // none.
    if (const std::optional<double> bpm = tapTempo_.tap(now_())) {
        bpm_ = *bpm;
        downbeat_ = tapTempo_.downbeat().value_or(0.0);
        notify(formatted("tempo %.1f BPM", bpm_));
    }
}

void LiveController::saveLook(const std::string& path) {
    try {
        // The look is built from the values the port reads now, for every record of the parameter
        // table.
        const toolkit::Look look = lookToSave(
            lookOfValues(
                table_.records(), [&](FFUInt32 i) { return parameters_.value(i); },
                [&](FFUInt32 i) { return parameters_.text(i); }),
            path);
        toolkit::saveLookFile(path, look, pluginName_ + " look");
        notify("saved look " + path);
        // A look saved into the looks folder joins it.
        bank_ = listLookBank(bankFolder_);
    } catch (const std::exception& failure) {
        notify(std::string("cannot save the look: ") + failure.what(), true);
    }
}

void LiveController::loadLook(const std::string& path) {
    try {
        useLook(planLookFile(path, table_));
        notify("loaded look " + path);
    } catch (const std::exception& failure) {
        notify(std::string("cannot load the look: ") + failure.what(), true);
    }
}

// The flag is cleared so that one request yields one snapshot.
bool LiveController::takeSnapshotRequest() {
    const bool requested = snapshotRequested_;
    snapshotRequested_ = false;
    return requested;
}

std::string LiveController::takeName(const char* extension) const {
    const std::time_t wall = std::time(nullptr);
    char stamp[32];
    // Local time to the second, so takes started in the same second depend on freeTakeName for
    // distinct names.
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::localtime(&wall));
    return freeTakeName(options_.snapshotFolder, std::string("morvanith-live-") + stamp, extension);
}

void makeOpaque(std::vector<uint8_t>& rgba) {
    // Treats the buffer as 4 bytes a pixel and sets every fourth byte, starting at index 3.
    for (size_t alpha = 3; alpha < rgba.size(); alpha += 4) rgba[alpha] = 255;
}

// The picture is taken by value because its alpha is overwritten. The file is committed only after
// writePng returns; a throw gives a failure notice instead.
void LiveController::writeSnapshot(std::vector<uint8_t> rgba) {
    makeOpaque(rgba);
    const std::string path = takeName("png");
    try {
        toolkit::StagedOutputs file;
        toolkit::writePng(file.stage(path), rgba.data(), width_, height_, 3);
        file.commit();
        notify("snapshot " + path);
    } catch (const std::exception& failure) {
        notify(std::string("snapshot failed: ") + failure.what(), true);
    }
}

void LiveController::toggleRecording() {
    if (recorder_) {
        stopRecording();
        return;
    }
    // --record names the first take; later ones are named by the time they start.
    startRecording(options_.record.empty() || recordCount_ > 0 ? takeName("mp4") : options_.record);
}

const std::string& LiveController::recordingPath() const {
    // A static empty string lets a reference be returned when nothing is recording.
    static const std::string none;
    return recorder_ ? recorder_->path() : none;
}

double LiveController::recordingSeconds() const { return recorder_ ? now_() - recordStart_ : 0.0; }

void LiveController::startRecording(const std::string& path) {
    try {
        // One reading of the time is shared by the recorder and recordStart_, so frame times and
        // the take's start agree.
        const double start = now_();
        recorder_ = std::make_unique<Recorder>(path, width_, height_, toolkit::Rational{30, 1}, takeSound_, start);
        recordStart_ = start;
        ++recordCount_;
        notify("recording " + path);
    } catch (const std::exception& failure) {
        notify(std::string("cannot record: ") + failure.what(), true);
    }
}

void LiveController::stopRecording() {
    if (!recorder_) return;
    // Ownership passes to the finisher, and recorder_ becomes null, so recording() is false at
    // once.
    finisher_.finish(std::move(recorder_));
}

void LiveController::recordFrame(std::vector<uint8_t> rgba) {
    if (!recorder_) return;
    // A take that cannot be written any further stops now, not when the user next presses R.
    if (recorder_->failed()) {
        stopRecording();
        return;
    }
    makeOpaque(rgba);
    // Frame times count from the take's start, not from the session's start.
    recorder_->offer(now_() - recordStart_, rgba);
}

void LiveController::notify(const std::string& text, bool error) {
    std::fprintf(error ? stderr : stdout, "morvanith-live: %s\n", text.c_str());
    // Flushed so that each line appears at once even when output is piped.
    std::fflush(error ? stderr : stdout);
    show(text);
}

void LiveController::show(std::string text) {
    // A fifth notice pushes out the oldest.
    notices_.push_back({std::move(text), now_() + kNoticeSeconds});
    while (notices_.size() > kNoticesShown) notices_.pop_front();
}

// Expired notices are dropped from the front only; a notice pushed later has a later deadline as
// long as the clock does not go back.
const std::deque<Notice>& LiveController::notices() {
    const double now = now_();
    while (!notices_.empty() && notices_.front().until < now) notices_.pop_front();
    return notices_;
}

}  // namespace live
