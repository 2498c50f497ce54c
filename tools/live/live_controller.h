// The live session without its window: the switches, the tempo, the look file, the recording, the notices, and
// the command table through which keys, the panel and remote control change them. Nothing here needs GL; the
// window reads what to show from it and hands it the pictures a snapshot or a recording needs.
#pragma once

#include "toolkit/loaded_plugin.h"
#include "toolkit/parameter_settings.h"
#include "tools/live/command_table.h"
#include "tools/live/live_options.h"
#include "tools/live/look_bank.h"
#include "tools/live/look_fade.h"
#include "tools/live/look_mapping.h"
#include "tools/live/parameter_port.h"
#include "tools/live/recorder.h"
#include "tools/live/take_finisher.h"
#include "tools/live/take_sound.h"
#include "tools/live/tap_tempo.h"
#include "tools/live/track_player.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace live {

struct Notice {
    std::string text;
    double until = 0.0;  // session seconds
};

// Sets every pixel's alpha to 1: how a window shows a picture.
void makeOpaque(std::vector<uint8_t>& rgba);

class LiveController {
public:
    // `now` gives the session's seconds; `width` × `height` is the picture's size, for snapshots and takes.
    LiveController(const LiveOptions& options, const toolkit::LoadedPlugin& plugin, ParameterPort& parameters,
                   int width, int height, std::function<double()> now);
    ~LiveController();

    const CommandTable& commands() const { return commands_; }
    // Adds the setters for the instance's parameters ("param/NAME"); again after it renames or adds options.
    void addParameterCommands();

    // --- what the window shows and does ---
    bool panelShown() const { return panelShown_; }
    bool overlayShown() const { return overlayShown_; }
    bool showingSource() const { return showingSource_; }
    bool fullscreenWanted() const { return fullscreenWanted_; }
    // The window says what it managed: a full screen with no monitor stays a window.
    void fullscreenIs(bool on) { fullscreenWanted_ = on; }
    bool quitRequested() const { return quitRequested_; }
    double bpm() const { return bpm_; }
    double downbeat() const { return downbeat_; }
    const std::string& lookPath() const { return lookPath_; }
    // While on, the next MIDI control that arrives is mapped to the command the panel last ran.
    bool midiLearning() const { return midiLearning_; }
    // The panel says which command a widget the user touched runs ("param/Flow", "tap"): the target of MIDI learn.
    void touchedOnPanel(std::string command) { lastTouched_ = std::move(command); }
    const std::string& lastTouched() const { return lastTouched_; }

    // --- parameters: every change from the panel, a key or a remote goes through these ---
    void setParameter(FFUInt32 index, float value);
    void setParameterText(FFUInt32 index, const std::string& text);
    void apply(const std::vector<toolkit::ParameterSetting>& settings);
    // After each frame of the plug-in: settings that wait for a frame that has seen the choices before them (a
    // look's values, which a style's preset would otherwise overwrite) go in.
    void afterFrame();

    // --- looks ---
    void saveLook(const std::string& path);
    void loadLook(const std::string& path);
    // The settings a session starts with (--style, -p, --look), planned the way a loaded look is.
    void startWith(const std::vector<toolkit::ParameterSetting>& settings, const std::string& lookPath);

    // --- the looks folder, fades and keyframe tracks ---
    const std::vector<BankLook>& bank() const { return bank_; }
    // The bank's look last recalled or faded to; empty when none.
    const std::string& currentLook() const { return currentLook_; }
    // How long a fade started now would take, at the tempo of now when it is given in beats.
    double fadeSeconds() const;
    bool fadeInBeats() const { return fadeInBeats_; }
    double fadeLength() const { return fadeLength_; }  // in seconds or in beats
    bool fading() const { return fade_.has_value(); }
    bool playingTracks() const { return tracks_.playing(); }
    // Moves a fade and the tracks on to the session's time: once a frame, before the plug-in's.
    void advance();

    // --- pictures ---
    // True once, after a snapshot was asked for: the window then hands over the picture as shown.
    bool takeSnapshotRequest();
    // Snapshots and takes hold the picture as the window shows it: opaque, whatever alpha the plug-in left, so
    // that other programs show what the performer saw.
    void writeSnapshot(std::vector<uint8_t> rgba);
    bool recording() const { return recorder_ != nullptr; }
    const std::string& recordingPath() const;
    // Seconds since the take started; 0 when not recording.
    double recordingSeconds() const;
    void startRecording(const std::string& path);
    // The take stops at once and is finished in the background; its notice follows when it is done.
    void stopRecording();
    // Takes stopped and still being finished.
    size_t takesFinishing() const { return finisher_.pending(); }
    // Waits until every stopped take is finished, and gives their notices.
    void waitForTakes();
    // What takes carry as their sound from now on; without it they have none.
    void setTakeSound(TakeSoundMaker maker) { takeSound_ = std::move(maker); }
    // The picture shown now, for the take in progress; stops a take that can be written no further.
    void recordFrame(std::vector<uint8_t> rgba);

    // --- notices ---
    // Printed (errors on stderr) and shown for a few seconds.
    void notify(const std::string& text, bool error = false);
    // Shown only: the plug-in's own messages, already printed by the host.
    void show(std::string text);
    // The notices still due at `now`.
    const std::deque<Notice>& notices();

private:
    void addActions();
    void tap();
    void recallLook(const CommandInput& input);
    void fadeToLook(const CommandInput& input);
    // The look loaded now: its settings (choices now, values after the next frame) and its tracks from now on.
    void useLook(const SettingsPlan& plan);
    void playTracks(std::vector<toolkit::ParameterTrack> tracks, const std::vector<toolkit::ParameterSetting>& held);
    // A performer's own change: the parameter leaves a fade and its track.
    void takeHold(FFUInt32 index);
    void toggleRecording();
    std::string takeName(const char* extension) const;

    const LiveOptions& options_;
    const toolkit::ParameterTable& table_;
    std::string pluginName_;
    ParameterPort& parameters_;
    int width_, height_;
    std::function<double()> now_;
    CommandTable commands_;

    bool panelShown_ = true;
    bool overlayShown_ = true;
    bool showingSource_ = false;
    bool fullscreenWanted_ = false;
    bool quitRequested_ = false;
    bool snapshotRequested_ = false;
    bool midiLearning_ = false;
    std::string lastTouched_;
    double bpm_ = 120.0;
    double downbeat_ = 0.0;
    TapTempo tapTempo_;
    std::string lookPath_ = "session.look";
    std::vector<toolkit::ParameterSetting> pendingSettings_;
    uint64_t pendingAfterWrite_ = 0;  // the last write the plug-in must have seen first

    std::vector<BankLook> bank_;
    std::string bankFolder_;
    std::string currentLook_;
    double fadeLength_ = 2.0;
    bool fadeInBeats_ = false;
    std::optional<Crossfade> fade_;
    // The tracks of the look a fade goes to: they start when it arrives.
    std::vector<toolkit::ParameterTrack> fadeTracks_;
    TrackPlayer tracks_;

    std::unique_ptr<Recorder> recorder_;
    double recordStart_ = 0.0;
    int recordCount_ = 0;
    TakeSoundMaker takeSound_;

    std::deque<Notice> notices_;
    // Last: its threads finish takes that may still report through notify().
    TakeFinisher finisher_;
};

}  // namespace live
